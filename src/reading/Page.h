#pragma once

// A page of the document as a value: the rows it shows, where it begins and ends, and its progress
// bar, computed by composePage (PageWalk.h) and drawn by drawPage (PageDrawing.h).

#include "display/TextLayout.h"
#include "reading/Document.h"
#include "reading/LineBreaks.h"
#include "reading/TextLineDrawing.h"

#include <cstdint>
#include <vector>

// Whether a page moves by one row from where it is asked for (a row down or up).
enum class Shift { No, Yes };

// Which way a page is filled: from its top down, or from its end up.
enum class PageWalk { Forward, Backward };

// The direction of the paragraphs: each that of its first strong letter, or all right to left
// (as the language file may ask).
enum class Paragraphs { ByFirstStrongLetter, RightToLeft };

// The side of the progress bar. On the left the rows start 4 pixels in.
enum class BarSide { Left, Right };

// What the page composition needs of the screen and the settings.
struct PageLayout {
    int32_t textWidth = 0;    // the width the rows are cut to
    int32_t rowsPerPage = 1;  // rows shown; fewer than one counts as one
    int32_t rowHeight = 0;    // from the top of a row to the top of the next
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    Paragraphs paragraphs = Paragraphs::ByFirstStrongLetter;
    Justify justify = Justify::No;  // whether rows but the last of a line are justified
    BarSide bar = BarSide::Right;
};

// One row of a page: the piece of a line it shows, where, justified or not, and the direction
// of the paragraph it belongs to (which its own letters may not show).
struct PageRow {
    int32_t line = 0;
    Piece piece;
    int32_t x = 0;
    int32_t y = 0;
    Justify justify = Justify::No;
    TextDirection paragraph = TextDirection::LeftToRight;
};

// The progress bar: a column two pixels wide at x, the whole height of the canvas, highlighted
// from the top for the given height (how far the page lies into the document).
struct ProgressBar {
    int32_t x = 0;
    int32_t height = 0;
    int32_t highlight = 0;
};

// The column of the progress bar: at the left edge, or two pixels from the right one.
inline int32_t progressBarX(const PageLayout& layout)
{
    return layout.bar == BarSide::Left ? 0 : static_cast<int16_t>(layout.canvasWidth - 2);
}

// Where a page is asked for: forward from drawPos, or backward ending at drawPos; anchorPos is
// the place the page was asked from as well (the reading view sets it to drawPos), which a shift
// moves along.
struct PageRequest {
    PageWalk walk = PageWalk::Forward;
    TextPos drawPos;
    TextPos anchorPos;
    Shift shift = Shift::No;
};

// Which of the two positions is the top of the page shown.
enum class PageTop { AnchorPos, DrawPos };

struct Page {
    // The rows from the top of the page down; rows left blank are not listed.
    std::vector<PageRow> rows;
    // After a forward walk, drawPos is the place after the last row shown and anchorPos the top;
    // after a backward walk, drawPos is the top and anchorPos the place after the last row shown.
    // A walk that reaches the start or the end of the document may turn into the other walk.
    TextPos drawPos;
    TextPos anchorPos;
    PageTop top = PageTop::AnchorPos;
    ProgressBar bar;

    TextPos topPos() const { return top == PageTop::AnchorPos ? anchorPos : drawPos; }
    TextPos endPos() const { return top == PageTop::AnchorPos ? drawPos : anchorPos; }
};
