#pragma once

#include <optional>

// The "Go to" box of the reading menu: a per cent of the book, changed by one with Left and Right
// and by ten with PageUp and PageDown, held between 0 and 100, and shown as a number in a box over
// the page and on the page's progress bar. Returns the per cent chosen with Select, or nothing
// when the box is left with Exit.
class PercentChooser {
public:
    static std::optional<int> run(int percent);
};
