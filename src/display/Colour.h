#pragma once

#include <cstdint>

// A colour as red, green and blue, each meant to lie in 0..255; drawing uses the low 8 bits.
struct Colour {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;

    bool operator==(const Colour& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
    bool operator!=(const Colour& other) const { return !(*this == other); }
};
