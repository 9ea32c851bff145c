#pragma once

// Whether a text's bytes are valid UTF-8.

#include <cstddef>
#include <string_view>

// The length (1 to 4) of the valid UTF-8 character that begins at the first byte, or 0 when none
// does (a stray continuation byte, an overlong form, a surrogate, a code above U+10FFFF or a
// character cut off by the end). An ASCII byte is a character of length 1.
size_t utf8CharacterLength(const unsigned char* at, const unsigned char* end);

// The position of the first byte that does not begin a valid UTF-8 character, or NotFound.
constexpr size_t NotFound = static_cast<size_t>(-1);
size_t firstInvalidUtf8(std::string_view text);

// Whether the whole text is valid UTF-8 (plain ASCII is).
inline bool isValidUtf8(std::string_view text) { return firstInvalidUtf8(text) == NotFound; }
