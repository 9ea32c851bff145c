#pragma once

#include <cstddef>

// A space (0x20) of a text: its byte position and the width of the text before it.
struct SpaceWidth {
    size_t position;
    int width;
};
