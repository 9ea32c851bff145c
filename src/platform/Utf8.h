#pragma once

// The program's one UTF-8 codec. Text is read in two ways, and both are here side by side:
//
// - as well-formed UTF-8 (checking a document's encoding, decoding the characters that are drawn):
//   a character is valid only in its shortest form, below U+10FFFF and outside the surrogates,
//   and a byte that begins no valid character stands for U+FFFD on its own;
// - as sequences cut by their lead byte alone (the characters that rows are counted and broken
//   in): the lead byte says how many bytes follow, up to the old five- and six-byte forms, and
//   the bytes that follow are not looked at. A malformed stretch then counts as one character
//   where a reader of the text would see one, and the row breaks of a damaged text stay where
//   they have always been.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The character that stands for bytes that are no well-formed character, and for one the font
// engine cannot draw: beyond 16 bits it cannot even address it, and would draw another in its place.
constexpr uint32_t ReplacementCharacter = 0xFFFD;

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

// The next character of UTF-8 text at position i, and the number of bytes it takes. A byte that
// starts no valid character (as utf8CharacterLength tells) is a character of its own, U+FFFD.
uint32_t decodeCharacter(std::string_view text, size_t i, size_t& length);

// Appends the UTF-8 form of a character (at most U+10FFFF).
void appendUtf8(std::string& out, uint32_t character);

// The number of bytes of the sequence that starts at position i, from its lead byte alone, never
// reaching past end: 2 to 6 for the leads 0xC0 to 0xFD, 1 for any other byte (ASCII, a
// continuation byte, 0xFE, 0xFF); a sequence cut short by the end ends there.
size_t sequenceLength(std::string_view text, size_t i, size_t end);

// The character that the sequence text[i, i + length) stands for (length as sequenceLength gives
// it): the character decodeCharacter finds there when it takes exactly those bytes, U+FFFD
// otherwise (a sequence that is not well formed, or a well-formed character running past it).
char32_t characterOfSequence(std::string_view text, size_t i, size_t length);
