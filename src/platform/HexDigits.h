#pragma once

// Hexadecimal digits, as the settings write colours and numbers ("FF8000", "0x1B").

#include <cstddef>
#include <string_view>

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 when the character is not one.
inline int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The number that the hexadecimal digits from the offset on make, reading at most count of them
// and stopping at the first character that is no digit or at the end of the text; 0 when no
// digit is there.
inline int readHexDigits(std::string_view text, size_t offset, size_t count)
{
    int value = 0;
    for (size_t i = offset; i < offset + count && i < text.size(); ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}
