/*
 * Connects the page computations to the global document and display. The layout and the measurer
 * are made afresh for each computation, so changed settings count from the next call, while the
 * row breaks remembered in the document carry over. Showing a page also moves the document's
 * positions, so the next turn starts from where this one ended.
 */
#include "reading/PageComposition.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "reading/Document.h"
#include "reading/DocumentPercent.h"
#include "reading/PageDrawing.h"
#include "reading/PageWalk.h"
#include "reading/ReadingFontMeasurer.h"

PageLayout readingLayout()
{
    PageLayout layout;
    // With a width of 600 the rows are cut to 596: beside a left bar they start at 4, and a right
    // bar stands at 598.
    layout.textWidth = display.logicalWidth - 4;
    // A reading font taller than the screen still shows one row.
    layout.rowsPerPage = display.linesPerPage > 0 ? display.linesPerPage : 1;
    layout.rowHeight = display.mainLineHeight;
    layout.canvasWidth = display.logicalWidth;
    layout.canvasHeight = display.logicalHeight;
    layout.paragraphs = display.rightToLeft == 1 ? Paragraphs::RightToLeft : Paragraphs::ByFirstStrongLetter;
    layout.justify = display.JustifyText == 1 ? Justify::Yes : Justify::No;
    layout.bar = display.ScrollBarPos == 0 ? BarSide::Left : BarSide::Right;
    return layout;
}

namespace {

bool showPage(PageWalk walk, Shift shift)
{
    ReadingFontMeasurer measurer(display);
    const Page page = composePage(document.lines, document.rowBreaks, measurer, readingLayout(),
        PageRequest { walk, document.drawPos, document.anchorPos, shift });
    drawPage(page, document.lines);
    document.drawPos = page.drawPos;
    document.anchorPos = page.anchorPos;
    // The walk asked for does not settle this: a backward walk that meets the start of the
    // document turns forward, and the top is then anchorPos.
    return page.top == PageTop::AnchorPos;
}

}

bool drawPageForward(Shift shift) { return showPage(PageWalk::Forward, shift); }

bool drawPageBackward(Shift shift) { return showPage(PageWalk::Backward, shift); }

int percentShown(const TextPos& top) { return percentOfBytes(document.lines, top); }

TextPos pageTopAtPercent(int percent)
{
    ReadingFontMeasurer measurer(display);
    return rowAtPercent(document.lines, document.rowBreaks, measurer, readingLayout().textWidth, percent);
}

TextPos rowHoldingPlace(const TextPos& position)
{
    ReadingFontMeasurer measurer(display);
    return rowHolding(document.lines, document.rowBreaks, measurer, readingLayout().textWidth, position);
}

bool prepareRowBreaks(int32_t pageLine)
{
    ReadingFontMeasurer measurer(display);
    // The same text width as for the pages, so the breaks made here serve them.
    return prepareRowBreaksAround(document.lines, document.rowBreaks, measurer, readingLayout(), pageLine);
}

void limitRowBreakMemory(size_t bytes) { document.rowBreaks.setMostBytes(bytes); }

size_t rowBreakMemory() { return document.rowBreaks.bytes(); }
