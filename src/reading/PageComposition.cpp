#include "reading/PageComposition.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "reading/Document.h"
#include "reading/LineBreaks.h"
#include "reading/LineWrapping.h"
#include "reading/TextLineDrawing.h"

#include <cstdint>

namespace {

int32_t lineCount() { return static_cast<int32_t>(document.lines.size()); }

int32_t lineLength(int32_t line) { return static_cast<int32_t>(document.lines[static_cast<size_t>(line)].size()); }

// Rows per page: a reading font taller than the screen still shows one row.
int32_t rowsPerPage() { return display.linesPerPage > 0 ? display.linesPerPage : 1; }

int leftMargin() { return display.ScrollBarPos == 0 ? 4 : 0; }

Justify justifyRow(bool lastOfLine)
{
    return display.JustifyText == 1 && !lastOfLine ? Justify::Yes : Justify::No;
}

// A place file may hold positions the drawing never produces: a line before the first one
// becomes the start of the document, and an offset before the start of a line its start.
void makeSafe(TextPos& pos)
{
    if (pos.line < 0)
        pos = TextPos();
    if (pos.offset < 0)
        pos.offset = 0;
}

// The end of the line before the given one, which is the same place as the start of the given
// line; before the first line it is the start of the document.
TextPos endOfPreviousLine(int32_t line)
{
    TextPos pos;
    if (line - 1 < 0)
        return pos;
    pos.line = line - 1;
    pos.offset = pos.line < lineCount() ? lineLength(pos.line) + 1 : 0;
    return pos;
}

// The breaks of the lines, remembered between drawings for the current document and layout.
LineBreakCache& rememberedBreaks()
{
    static LineBreakCache cache;
    return cache;
}

LineBreakCache& lineBreaks()
{
    LineBreakCache& cache = rememberedBreaks();
    cache.validate(document.lines);
    return cache;
}

// Where the piece after the first count pieces of a prefix starts: past the last of them and
// the space its break consumed.
int32_t startAfter(std::string_view line, const LineBreakCache::Prefix& pieces, size_t count)
{
    if (count == 0)
        return 0;
    return static_cast<int32_t>(afterPiece(line, pieces[count - 1]));
}

// How far a row moves the position in its line: its length and the space its break consumed
// (after the last row of a line, one past the line's end, the start of the next line).
int32_t advanceOf(std::string_view line, const Piece& piece)
{
    return static_cast<int32_t>(afterPiece(line, piece) - piece.start);
}

void drawPiece(std::string_view line, const Piece& piece, int y, Justify justify)
{
    // A row is ordered with the direction of its paragraph, which its own letters may not show.
    drawTextLine(std::string(line.substr(piece.start, piece.length)), leftMargin(), y, justify, paragraphDirection(line));
}

// The clear page with the progress bar: how far line t lies into the document.
void startPage(int32_t t)
{
    display.clear();
    int16_t barX = static_cast<int16_t>(display.ScrollBarPos == 0 ? 0 : display.logicalWidth - 2);
    display.fillRect(barX, 0, 2, display.logicalHeight, display.StatBarBG);
    uint32_t n = static_cast<uint32_t>(lineCount());
    if (n == 0)
        return;
    uint32_t height = static_cast<uint32_t>(t) * static_cast<uint32_t>(display.logicalHeight) / n;
    display.fillRect(barX, 0, 2, static_cast<int>(height % 65536u), display.MenuHiBG);
}

}

// Fills the page from the top, starting at drawPos. Afterwards anchorPos is the top of the page
// and drawPos the place after the last row shown.
bool drawPageForward(Shift shift)
{
    makeSafe(document.drawPos);
    makeSafe(document.anchorPos);
    TextPos& drawPos = document.drawPos;
    TextPos& anchorPos = document.anchorPos;
    const int32_t n = lineCount();
    const int32_t rows = rowsPerPage();
    const int32_t t = drawPos.line;

    // After the end of a line is the start of the next one; the page top moves along with it.
    if (drawPos.line < n && lineLength(drawPos.line) < drawPos.offset) {
        if (anchorPos == drawPos)
            anchorPos = TextPos { drawPos.line + 1, 0 };
        drawPos = TextPos { drawPos.line + 1, 0 };
    }

    startPage(t);
    if (n == 0)
        return true;

    // From the end of the document the page is drawn backward, so that its last row is at the top
    // with blank rows below it.
    if (drawPos.line >= n) {
        int32_t end = n + rows - 2;
        drawPos = TextPos { end > 0 ? end : 0, 0 };
        anchorPos = drawPos;
        return drawPageBackward(shift);
    }

    LineBreakCache& breaks = lineBreaks();
    bool shifting = shift == Shift::Yes;
    int32_t row = 0;
    while (row < rows) {
        if (drawPos.line >= n) {
            // A virtual blank line after the end of the document.
            ++drawPos.line;
            ++row;
            continue;
        }
        const std::string_view line = document.lines[static_cast<size_t>(drawPos.line)];
        // The pieces of the rest of the line, made only as far as the page needs them (and one
        // more, to know whether a row is the last of its line).
        LineBreakCache::Forward pieces = breaks.forward(drawPos.line, line, static_cast<size_t>(drawPos.offset));
        Piece current;
        bool hasCurrent = pieces.next(current);

        if (shifting && hasCurrent) {
            int32_t skipped = advanceOf(line, current);
            anchorPos.offset += skipped;
            if (anchorPos.line < n && lineLength(anchorPos.line) < anchorPos.offset)
                anchorPos = TextPos { anchorPos.line + 1, 0 };
            drawPos.offset += skipped;
            hasCurrent = pieces.next(current);
        }
        shifting = false;

        if (!hasCurrent) {
            drawPos = TextPos { drawPos.line + 1, 0 };
            continue;
        }

        bool allDrawn = false;
        for (int32_t i = 0;; ++i) {
            Piece following;
            bool last = !pieces.next(following);
            drawPiece(line, current, (row + i) * display.mainLineHeight, justifyRow(last));
            drawPos.offset += advanceOf(line, current);
            if (last) {
                allDrawn = true;
                row += i + 1;
                break;
            }
            if (row + i + 1 >= rows)
                break;
            current = following;
        }
        if (!allDrawn)
            break; // The page is full; drawPos stays at the first piece not drawn.
        drawPos = TextPos { drawPos.line + 1, 0 };
    }
    return true;
}

// Fills the page from the bottom, ending at drawPos. Afterwards drawPos is the top of the page and
// anchorPos the place after the last row shown; when the start of the document comes first, the
// first page is drawn forward instead.
bool drawPageBackward(Shift shift)
{
    makeSafe(document.drawPos);
    makeSafe(document.anchorPos);
    TextPos& drawPos = document.drawPos;
    TextPos& anchorPos = document.anchorPos;
    const int32_t n = lineCount();
    const int32_t rows = rowsPerPage();
    const int32_t t = drawPos.line;

    startPage(t);
    if (n == 0)
        return false;

    LineBreakCache& breaks = lineBreaks();
    bool shifting = shift == Shift::Yes;
    int32_t row = 0;
    while (row < rows) {
        if (drawPos.line <= 0 && drawPos.offset <= 0) {
            drawPos = TextPos();
            anchorPos = TextPos();
            return drawPageForward(shifting ? Shift::Yes : Shift::No);
        }

        if (drawPos.line >= n) {
            // A virtual blank line after the end of the document.
            if (shifting) {
                --drawPos.line;
                --anchorPos.line;
                ++row;
                if (anchorPos.line < 0)
                    anchorPos = TextPos();
                else if (anchorPos.line < n)
                    anchorPos.offset = lineLength(anchorPos.line) + 1;
                shifting = false;
            }
            --drawPos.line;
            if (drawPos.line < 0)
                drawPos = TextPos();
            else if (drawPos.line < n)
                drawPos.offset = lineLength(drawPos.line) + 1;
            ++row;
            continue;
        }

        const std::string_view line = document.lines[static_cast<size_t>(drawPos.line)];
        size_t prefix = static_cast<size_t>(drawPos.offset) < line.size() ? static_cast<size_t>(drawPos.offset) : line.size();
        LineBreakCache::Prefix pieces = breaks.prefix(drawPos.line, line, prefix);
        size_t count = pieces.count();

        if (shifting) {
            if (count > 0)
                --count;
            if (count == 0)
                anchorPos = endOfPreviousLine(anchorPos.line);
            else
                anchorPos.offset = startAfter(line, pieces, count);
        }

        if (count == 0) {
            drawPos = endOfPreviousLine(drawPos.line);
            shifting = false;
            continue;
        }

        size_t drawnCount = 0;
        for (size_t j = 0; j < count; ++j) {
            int32_t y = (rows - 1 - (row + static_cast<int32_t>(j))) * display.mainLineHeight;
            drawPiece(line, pieces[count - 1 - j], y, justifyRow(j == 0));
            drawnCount = j + 1;
            if (j + 1 == count || row + static_cast<int32_t>(j) + 1 >= rows)
                break;
        }
        shifting = false;
        if (drawnCount < count) {
            // The page is full: its top is the topmost piece drawn.
            drawPos.offset = startAfter(line, pieces, count - drawnCount);
            break;
        }
        row += static_cast<int32_t>(drawnCount);
        drawPos = endOfPreviousLine(drawPos.line);
    }
    return false;
}

namespace {

// Pieces made per call: a short moment, so that a press is answered at once.
constexpr unsigned PiecesPerMoment = 64;
// How many lines before the page, and at the end of the document, are wrapped ahead.
constexpr int32_t LinesBefore = 8;
constexpr int32_t LinesAtEnd = 4;

}

bool prepareRowBreaks(int32_t pageLine)
{
    const int32_t n = lineCount();
    if (n == 0)
        return false;
    const int32_t t = pageLine < 0 ? 0 : pageLine >= n ? n - 1 : pageLine;
    LineBreakCache& breaks = lineBreaks();
    if (breaks.preparedAround() == t)
        return false;

    // The page's own line first (pages turned back within it), then the line before it (the
    // next page turned back), the last line (the jump to the end), and then the rest.
    int32_t order[1 + LinesBefore + LinesAtEnd];
    size_t count = 0;
    order[count++] = t;
    order[count++] = t - 1;
    order[count++] = n - 1;
    for (int32_t i = 2; i <= LinesBefore; ++i)
        order[count++] = t - i;
    for (int32_t i = 2; i <= LinesAtEnd; ++i)
        order[count++] = n - i;

    unsigned budget = PiecesPerMoment;
    for (size_t i = 0; i < count; ++i) {
        const int32_t index = order[i];
        if (index < 0 || index >= n)
            continue;
        if (!breaks.completeLine(index, document.lines[static_cast<size_t>(index)], budget))
            return true;
    }
    breaks.setPreparedAround(t);
    return false;
}

void limitRowBreakMemory(size_t bytes) { rememberedBreaks().setMostBytes(bytes); }

size_t rowBreakMemory() { return rememberedBreaks().bytes(); }
