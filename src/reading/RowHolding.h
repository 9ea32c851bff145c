#pragma once

// The row of the document's wrapped lines that holds a place: where a page must begin to show
// that place in its first row.

#include "reading/Document.h"

class LineBreakCache;
class TextMeasurer;

// The start of the row that holds the byte at the place (a line and a byte offset into it), with
// the lines wrapped to the text width by the remembered breaks: the first row whose end, with the
// space its break consumed, lies past the byte. A place at or after the end of the document, or
// before its start, is given back as it is.
TextPos rowHolding(const DocumentLines& lines, LineBreakCache& breaks, TextMeasurer& measurer, int textWidth,
    const TextPos& place);
