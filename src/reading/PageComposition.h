#pragma once

// The pages of the global document as the reading view shows them: composed from the document's
// lines and its remembered row breaks with the display's reading font and layout (composePage),
// drawn into the canvas (drawPage), and the document's two positions moved to the page's.

#include "reading/Page.h"

#include <cstddef>
#include <cstdint>

// The layout of the display's pages as the settings are now.
PageLayout readingLayout();

// Draws one page of the global document into the canvas, forward from drawPos or backward
// ending at drawPos. Returns true when the top of the page shown is anchorPos.
bool drawPageForward(Shift shift);
bool drawPageBackward(Shift shift);

// How far the page with this top lies into the global document, in whole per cent of its bytes
// (percentOfBytes, DocumentPercent.h).
int percentShown(const TextPos& top);
// The top of the page at the given per cent of the global document, with its lines wrapped as the
// display's pages are (rowAtPercent, DocumentPercent.h). Drawn forward, it gives that page.
TextPos pageTopAtPercent(int percent);
// The start of the row of the global document, wrapped as the display's pages are, that holds the
// byte at the position (rowHolding, DocumentPercent.h).
TextPos rowHoldingPlace(const TextPos& position);

// prepareRowBreaksAround (PageWalk.h) for the global document in the display's layout. Returns
// true while more is left to make.
bool prepareRowBreaks(int32_t pageLine);

// The most memory, in bytes, that the document's remembered row breaks may take (0, the default:
// 64 KB and a sixteenth of the document's bytes), and about how much they take now.
void limitRowBreakMemory(size_t bytes);
size_t rowBreakMemory();
