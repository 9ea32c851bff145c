#pragma once

#include "display/TextLayout.h"
#include "reading/LineWrapping.h"

#include <string>
#include <string_view>

// The direction of a paragraph (one logical line): right to left for every paragraph when the
// language file says so, otherwise that of its first strong letter.
TextDirection paragraphDirection(std::string_view line);

// Draws one row of a paragraph of the given direction at (x, y): put in display order, then
// left-aligned, right-aligned (right to left) or justified. The row of drawTextLine(piece, x, y,
// justify) is taken as a paragraph of its own.
void drawTextLine(const std::string& piece, int x, int y, Justify justify, TextDirection paragraph);
