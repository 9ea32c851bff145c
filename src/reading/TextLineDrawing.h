#pragma once

#include "display/TextLayout.h"

#include <string>
#include <string_view>

// Whether a row is justified: spread so that its last word ends at the right edge of the text.
enum class Justify { No, Yes };

// The direction of a paragraph (one logical line): right to left for every paragraph when the
// language file says so, otherwise that of its first strong letter.
TextDirection paragraphDirection(std::string_view line);

// A row of a right-to-left paragraph in display order; a diagnostic line per space-separated word
// goes to the error stream.
std::string reorderRightToLeft(const std::string& piece);

// Draws one row of a paragraph of the given direction at (x, y) with the reading font: put in
// display order, then left-aligned, right-aligned (right to left) or justified.
void drawTextLine(const std::string& piece, int x, int y, Justify justify, TextDirection paragraph);
// The same for a row taken as a paragraph of its own.
void drawTextLine(const std::string& piece, int x, int y, Justify justify);
