#pragma once

// Places in the document told in per cent of its bytes, as the reading menu shows them and as
// "Go to" asks for them.

#include "reading/Document.h"

#include <cstdint>

class LineBreakCache;
class TextMeasurer;

// How far a position lies into the document, in whole per cent of the bytes of its lines (rounded
// down): 0 at the start, 100 at or after the end. A document without bytes is at 0.
int percentOfBytes(const DocumentLines& lines, const TextPos& position);

// The top of the page that shows the given per cent of the document: 0 (or less) is the start of
// the document; 100 (or more) is the place after its end, from which a page drawn forward is the
// last page; anything between is the start of the row that holds the byte at that fraction of the
// document's bytes, with the lines wrapped to the text width by the remembered breaks.
TextPos rowAtPercent(const DocumentLines& lines, LineBreakCache& breaks, TextMeasurer& measurer, int textWidth,
    int percent);

// The start of the row that holds the byte at the position, with the lines wrapped as above; a
// position at or after the end of the document is the place after its end.
TextPos rowHolding(const DocumentLines& lines, LineBreakCache& breaks, TextMeasurer& measurer, int textWidth,
    const TextPos& position);
