#pragma once

// Whether a text's bytes are valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <string_view>

// Whether the byte continues a UTF-8 character (10xxxxxx).
inline bool isUtf8Continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length (1 to 4) of the valid UTF-8 character that begins at the first byte, or 0 when none
// does (a stray continuation byte, an overlong form, a surrogate, a code above U+10FFFF or a
// character cut off by the end). An ASCII byte is a character of length 1.
inline size_t utf8CharacterLength(const unsigned char* at, const unsigned char* end)
{
    const unsigned char lead = *at;
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2)
        return 0;
    const ptrdiff_t left = end - at;
    if (lead < 0xE0)
        return left >= 2 && isUtf8Continuation(at[1]) ? 2 : 0;
    if (lead < 0xF0) {
        if (left < 3 || !isUtf8Continuation(at[1]) || !isUtf8Continuation(at[2]))
            return 0;
        if ((lead == 0xE0 && at[1] < 0xA0) || (lead == 0xED && at[1] >= 0xA0))
            return 0; // an overlong form or a surrogate
        return 3;
    }
    if (lead < 0xF5) {
        if (left < 4 || !isUtf8Continuation(at[1]) || !isUtf8Continuation(at[2]) || !isUtf8Continuation(at[3]))
            return 0;
        if ((lead == 0xF0 && at[1] < 0x90) || (lead == 0xF4 && at[1] >= 0x90))
            return 0; // an overlong form or a code above U+10FFFF
        return 4;
    }
    return 0;
}

// The position of the first byte that does not begin a valid UTF-8 character, or NotFound.
constexpr size_t NotFound = static_cast<size_t>(-1);
size_t firstInvalidUtf8(std::string_view text);

// Whether the whole text is valid UTF-8 (plain ASCII is).
inline bool isValidUtf8(std::string_view text) { return firstInvalidUtf8(text) == NotFound; }
