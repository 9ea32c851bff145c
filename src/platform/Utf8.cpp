/*
 * Turns UTF-8 bytes into characters and back, and cuts text into sequences by lead byte. Decoding
 * relies on utf8CharacterLength for validity, while sequenceLength looks at the lead alone;
 * characterOfSequence reconciles the two by accepting a decoded character only when both lengths
 * agree.
 */
#include "platform/Utf8.h"

uint32_t decodeCharacter(std::string_view text, size_t i, size_t& length)
{
    // The lead is read before any bounds check, so i must be below text.size().
    const unsigned char* const at = reinterpret_cast<const unsigned char*>(text.data()) + i;
    const unsigned char lead = *at;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    length = utf8CharacterLength(at, reinterpret_cast<const unsigned char*>(text.data()) + text.size());
    if (length == 0) {
        // A length of 1 rather than 0 keeps a caller that advances by length moving past bad
        // bytes.
        length = 1;
        return ReplacementCharacter;
    }
    // The lead byte keeps 5, 4 or 3 bits of the character for a length of 2, 3 or 4, each
    // continuation byte 6 more.
    uint32_t character = lead & (0x7Fu >> length);
    // For C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives U+00E9.
    for (size_t k = 1; k < length; ++k)
        character = (character << 6) | (at[k] & 0x3Fu);
    return character;
}

void appendUtf8(std::string& out, uint32_t character)
{
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        // U+20AC becomes E2 82 AC here; surrogates would be encoded too, as nothing checks for
        // them.
        out += static_cast<char>(0xE0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (character >> 18));
        out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

size_t sequenceLength(std::string_view text, size_t i, size_t end)
{
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    if (lead >= 0xFC && lead <= 0xFD)
        length = 6;
    else if (lead >= 0xF8 && lead <= 0xFB)
        length = 5;
    else if (lead >= 0xF0 && lead <= 0xF7)
        length = 4;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xC0 && lead <= 0xDF)
        length = 2;
    // Needs i < end, since the subtraction is unsigned. A lead of 0xE2 with two bytes left gives
    // 2.
    size_t left = end - i;
    return length < left ? length : left;
}

char32_t characterOfSequence(std::string_view text, size_t i, size_t length)
{
    // The sequence alone is decoded, so that a well-formed character running past it is no match.
    size_t decoded = 0;
    const char32_t character = decodeCharacter(text.substr(0, i + length), i, decoded);
    return decoded == length ? character : ReplacementCharacter;
}

