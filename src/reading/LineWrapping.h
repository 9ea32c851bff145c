#pragma once

#include <string>
#include <string_view>
#include <vector>

// The word with its UTF-8 characters in reverse order.
std::string reverseCharacters(const std::string& word);

// Cuts one logical line (or a part of one) into pieces that fit the text width in the reading
// font. A piece ends at a space, which is not shown, or between two characters of which one is
// Chinese, Japanese or Korean; a run of characters longer than a row ends after the last whole
// character that fits. The pieces and the spaces at their ends make up the line again. Every
// call measures afresh with the current font and screen; the page composition gets the same
// pieces from the remembered breaks of LineBreaks.h.
std::vector<std::string> wrapLine(const std::string& text);

// A row of a right-to-left paragraph in display order (see TextLineDrawing.h); a diagnostic line
// per space-separated word goes to the error stream.
std::string reorderRightToLeft(const std::string& piece);

// Draws one row at (x, y): left-aligned, right-aligned for right-to-left text, or justified.
enum class Justify { No, Yes };
void drawTextLine(const std::string& piece, int x, int y, Justify justify);
