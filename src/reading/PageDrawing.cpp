/*
 * Paints an already composed page into the canvas, leaving the positions alone and the presenting
 * to the caller.
 */
#include "reading/PageDrawing.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "reading/Document.h"
#include "reading/Page.h"
#include "reading/TextLineDrawing.h"

void drawProgressBar(const ProgressBar& bar)
{
    display.fillRect(bar.x, 0, 2, bar.height, display.StatBarBG);
    // Laid over the column, so it must come second.
    display.fillRect(bar.x, 0, 2, bar.highlight, display.MenuHiBG);
}

void drawPage(const Page& page, const DocumentLines& lines)
{
    display.clear();
    drawProgressBar(page.bar);
    for (const PageRow& row : page.rows) {
        // The row holds only a line number and a range, so the lines must be those the page was
        // composed from.
        const std::string_view line = lines[static_cast<size_t>(row.line)];
        drawTextLine(std::string(line.substr(row.piece.start, row.piece.length)), row.x, row.y, row.justify, row.paragraph);
    }
}
