/*
 * Finds a row's start by walking the line's pieces from its first byte until one ends past the
 * place.
 */
#include "reading/RowHolding.h"

#include "reading/LineBreaks.h"

TextPos rowHolding(const DocumentLines& lines, LineBreakCache& breaks, TextMeasurer& measurer, int textWidth,
    const TextPos& place)
{
    if (place.line < 0 || static_cast<size_t>(place.line) >= lines.size() || place.offset <= 0)
        return place.offset < 0 ? TextPos { place.line, 0 } : place;
    const std::string_view line = lines[static_cast<size_t>(place.line)];
    const size_t offset = static_cast<size_t>(place.offset);
    TextPos top { place.line, 0 };
    breaks.validate(lines, measurer, textWidth);
    LineBreakCache::Forward pieces = breaks.forward(top.line, line, 0);
    Piece piece;
    while (pieces.next(piece)) {
        top.offset = static_cast<int32_t>(piece.start);
        // If afterPiece gives 10, offset 9 stops here and offset 10 goes on.
        if (afterPiece(line, piece) > offset)
            break;
    }
    // An offset at or past the line's end gets the last row's start.
    return top;
}
