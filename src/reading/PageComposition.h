#pragma once

#include <cstddef>
#include <cstdint>

// Draws one page of the global document into the canvas, forward from drawPos or backward
// ending at drawPos. Returns true when the top of the page shown is anchorPos.
enum class Shift { No, Yes };
bool drawPageForward(Shift shift);
bool drawPageBackward(Shift shift);

// Uses a moment in which no page is wanted to make, a few at a time, the row breaks that the next
// page turns from a page whose top is in pageLine will need: the whole wrapping of that line, of
// the lines before it and of the last lines of the document. Each row start of a line depends on
// every break before it, so a page turned backward, or to the end, deep in a long line would
// otherwise wrap the line from its start while the reader waits. What is made is exactly what the
// drawings would make themselves. Returns true while more is left to make.
bool prepareRowBreaks(int32_t pageLine);

// The most memory, in bytes, that the remembered row breaks may take (0, the default: 64 KB and a
// sixteenth of the document's bytes), and about how much they take now.
void limitRowBreakMemory(size_t bytes);
size_t rowBreakMemory();
