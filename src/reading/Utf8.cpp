/*
 * Steps through UTF-8 by the lead byte alone, without checking that continuation bytes follow.
 */
#include "reading/Utf8.h"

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
    // With lead 0xE2 and two bytes left, 3 is cut to 2; i must be below end, or the unsigned
    // difference wraps.
    size_t left = end - i;
    return length < left ? length : left;
}

unsigned countCharacters(const std::string& text)
{
    unsigned count = 0;
    for (size_t i = 0; i < text.size(); i += sequenceLength(text, i, text.size()))
        ++count;
    return count;
}
