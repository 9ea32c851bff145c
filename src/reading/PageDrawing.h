#pragma once

class DocumentLines;
struct Page;
struct ProgressBar;

// Draws the progress bar: its column on the status bar colour, highlighted from the top.
void drawProgressBar(const ProgressBar& bar);

// Draws the page into the canvas with the reading font: the cleared canvas, the progress bar and
// the rows, each the piece of its line that it shows (drawTextLine).
void drawPage(const Page& page, const DocumentLines& lines);
