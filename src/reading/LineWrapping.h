#pragma once

#include <string>
#include <string_view>
#include <vector>

// The number of bytes of the UTF-8 sequence that starts at position i, never reaching past end.
// A byte that leads no sequence (a continuation byte, 0xFE, 0xFF) counts as one character of its
// own, and a sequence cut short by the end ends there.
size_t sequenceLength(std::string_view text, size_t i, size_t end);

// Number of UTF-8 characters in the text.
unsigned countCharacters(const std::string& text);

// The word with its UTF-8 characters in reverse order.
std::string reverseCharacters(const std::string& word);

// Cuts one logical line (or a part of one) into pieces that fit the text width in the reading
// font. Each piece is followed in the line by one byte that is not shown. Every call measures
// afresh with the current font and screen; the page composition gets the same pieces from the
// remembered breaks of LineBreaks.h.
std::vector<std::string> wrapLine(const std::string& text);

// The words of a right-to-left row in display order.
std::string reorderRightToLeft(const std::string& piece);

// Draws one row at (x, y): left-aligned, right-aligned for right-to-left text, or justified.
enum class Justify { No, Yes };
void drawTextLine(const std::string& piece, int x, int y, Justify justify);
