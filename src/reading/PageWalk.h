#pragma once

#include "reading/Page.h"

#include <cstdint>

class DocumentLines;
class LineBreakCache;
class TextMeasurer;

// The page asked for, computed from the document's lines, their remembered row breaks (which it
// extends and validates for the measurer and the layout's text width), the measurer and the
// layout. It reads and changes nothing else: drawing it is drawPage's (PageDrawing.h).
//
// Forward, the page is filled from drawPos down; from after the end of the document it is walked
// backward instead, so that its last row is at the top. Backward, it is filled from drawPos up;
// when the start of the document comes first, the first page is walked forward instead. A shift
// leaves out the first row the walk would show and moves anchorPos along by it. Positions that a
// damaged place file may hold (negative lines or offsets) count as the start of the document or
// of their line.
Page composePage(const DocumentLines& lines, LineBreakCache& breaks, TextMeasurer& measurer, const PageLayout& layout,
    const PageRequest& request);

// Uses a moment in which no page is wanted to make, a few at a time, the row breaks that the next
// page turns from a page whose top is in pageLine will need: the whole wrapping of that line, of
// the lines before it and of the last lines of the document. Each row start of a line depends on
// every break before it, so a page turned backward, or to the end, deep in a long line would
// otherwise wrap the line from its start while the reader waits. What is made is exactly what the
// pages would make themselves. Returns true while more is left to make.
bool prepareRowBreaksAround(const DocumentLines& lines, LineBreakCache& breaks, TextMeasurer& measurer,
    const PageLayout& layout, int32_t pageLine);
