#include "reading/PageWalk.h"

#include "reading/Document.h"
#include "reading/LineBreaks.h"

#include <algorithm>
#include <cstdint>

namespace {

// A place file may hold positions the walks never produce: a line before the first one becomes
// the start of the document, and an offset before the start of a line its start.
void makeSafe(TextPos& pos)
{
    if (pos.line < 0)
        pos = TextPos();
    if (pos.offset < 0)
        pos.offset = 0;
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

// The two walks over the lines that make a page.
class PageWalker {
public:
    PageWalker(const DocumentLines& lines, LineBreakCache& breaks, const PageLayout& layout)
        : m_lines(lines), m_breaks(breaks), m_layout(layout), m_rows(std::max<int32_t>(layout.rowsPerPage, 1))
    {
    }

    Page forward(TextPos drawPos, TextPos anchorPos, Shift shift);
    Page backward(TextPos drawPos, TextPos anchorPos, Shift shift);

private:
    int32_t lineCount() const { return static_cast<int32_t>(m_lines.size()); }
    int32_t lineLength(int32_t line) const { return static_cast<int32_t>(m_lines[static_cast<size_t>(line)].size()); }
    std::string_view lineText(int32_t line) const { return m_lines[static_cast<size_t>(line)]; }

    // The end of the line before the given one, which is the same place as the start of the
    // given line; before the first line it is the start of the document.
    TextPos endOfPreviousLine(int32_t line) const
    {
        TextPos pos;
        if (line - 1 < 0)
            return pos;
        pos.line = line - 1;
        pos.offset = pos.line < lineCount() ? lineLength(pos.line) + 1 : 0;
        return pos;
    }

    // An empty page with the progress bar: how far line t lies into the document.
    Page startPage(int32_t t) const
    {
        Page page;
        page.bar.x = progressBarX(m_layout);
        page.bar.height = m_layout.canvasHeight;
        const uint32_t n = static_cast<uint32_t>(lineCount());
        if (n > 0) {
            const uint32_t height = static_cast<uint32_t>(t) * static_cast<uint32_t>(m_layout.canvasHeight) / n;
            page.bar.highlight = static_cast<int32_t>(height % 65536u);
        }
        return page;
    }

    // The one description of a row, for both walks: the piece of a line shown in the given slot
    // of the page (0 at the top), justified unless it ends its line (or the part of the line the
    // walk shows), in the direction of its paragraph.
    void addRow(Page& page, int32_t slot, int32_t line, const Piece& piece, bool lastOfLine)
    {
        PageRow row;
        row.line = line;
        row.piece = piece;
        row.x = m_layout.bar == BarSide::Left ? 4 : 0;
        row.y = slot * m_layout.rowHeight;
        row.justify = m_layout.justify == Justify::Yes && !lastOfLine ? Justify::Yes : Justify::No;
        row.paragraph = m_layout.paragraphs == Paragraphs::RightToLeft ? TextDirection::RightToLeft
                                                                        : m_breaks.direction(line, lineText(line));
        page.rows.push_back(row);
    }

    static Page finish(Page& page, const TextPos& drawPos, const TextPos& anchorPos, PageTop top)
    {
        page.drawPos = drawPos;
        page.anchorPos = anchorPos;
        page.top = top;
        // The backward walk finds its rows from the bottom up.
        std::stable_sort(page.rows.begin(), page.rows.end(), [](const PageRow& a, const PageRow& b) { return a.y < b.y; });
        return std::move(page);
    }

    const DocumentLines& m_lines;
    LineBreakCache& m_breaks;
    const PageLayout& m_layout;
    const int32_t m_rows;
};

// Fills the page from the top, starting at drawPos. Afterwards anchorPos is the top of the page
// and drawPos the place after the last row shown.
Page PageWalker::forward(TextPos drawPos, TextPos anchorPos, Shift shift)
{
    makeSafe(drawPos);
    makeSafe(anchorPos);
    const int32_t n = lineCount();
    const int32_t rows = m_rows;
    const int32_t t = drawPos.line;

    // After the end of a line is the start of the next one; the page top moves along with it.
    if (drawPos.line < n && lineLength(drawPos.line) < drawPos.offset) {
        if (anchorPos == drawPos)
            anchorPos = TextPos { drawPos.line + 1, 0 };
        drawPos = TextPos { drawPos.line + 1, 0 };
    }

    Page page = startPage(t);
    if (n == 0)
        return finish(page, drawPos, anchorPos, PageTop::AnchorPos);

    // From the end of the document the page is walked backward, so that its last row is at the
    // top with blank rows below it.
    if (drawPos.line >= n) {
        int32_t end = n + rows - 2;
        drawPos = TextPos { end > 0 ? end : 0, 0 };
        anchorPos = drawPos;
        return backward(drawPos, anchorPos, shift);
    }

    bool shifting = shift == Shift::Yes;
    int32_t row = 0;
    while (row < rows) {
        if (drawPos.line >= n) {
            // A virtual blank line after the end of the document.
            ++drawPos.line;
            ++row;
            continue;
        }
        const std::string_view line = lineText(drawPos.line);
        // The pieces of the rest of the line, made only as far as the page needs them (and one
        // more, to know whether a row is the last of its line).
        LineBreakCache::Forward pieces = m_breaks.forward(drawPos.line, line, static_cast<size_t>(drawPos.offset));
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

        bool allShown = false;
        for (int32_t i = 0;; ++i) {
            Piece following;
            bool last = !pieces.next(following);
            addRow(page, row + i, drawPos.line, current, last);
            drawPos.offset += advanceOf(line, current);
            if (last) {
                allShown = true;
                row += i + 1;
                break;
            }
            if (row + i + 1 >= rows)
                break;
            current = following;
        }
        if (!allShown)
            break; // The page is full; drawPos stays at the first piece not shown.
        drawPos = TextPos { drawPos.line + 1, 0 };
    }
    return finish(page, drawPos, anchorPos, PageTop::AnchorPos);
}

// Fills the page from the bottom, ending at drawPos. Afterwards drawPos is the top of the page and
// anchorPos the place after the last row shown; when the start of the document comes first, the
// first page is walked forward instead.
Page PageWalker::backward(TextPos drawPos, TextPos anchorPos, Shift shift)
{
    makeSafe(drawPos);
    makeSafe(anchorPos);
    const int32_t n = lineCount();
    const int32_t rows = m_rows;
    const int32_t t = drawPos.line;

    Page page = startPage(t);
    if (n == 0)
        return finish(page, drawPos, anchorPos, PageTop::DrawPos);

    bool shifting = shift == Shift::Yes;
    int32_t row = 0;
    while (row < rows) {
        if (drawPos.line <= 0 && drawPos.offset <= 0)
            return forward(TextPos(), TextPos(), shifting ? Shift::Yes : Shift::No);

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

        const std::string_view line = lineText(drawPos.line);
        size_t prefix = static_cast<size_t>(drawPos.offset) < line.size() ? static_cast<size_t>(drawPos.offset) : line.size();
        LineBreakCache::Prefix pieces = m_breaks.prefix(drawPos.line, line, prefix);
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

        size_t shownCount = 0;
        for (size_t j = 0; j < count; ++j) {
            addRow(page, rows - 1 - (row + static_cast<int32_t>(j)), drawPos.line, pieces[count - 1 - j], j == 0);
            shownCount = j + 1;
            if (j + 1 == count || row + static_cast<int32_t>(j) + 1 >= rows)
                break;
        }
        shifting = false;
        if (shownCount < count) {
            // The page is full: its top is the topmost piece shown.
            drawPos.offset = startAfter(line, pieces, count - shownCount);
            break;
        }
        row += static_cast<int32_t>(shownCount);
        drawPos = endOfPreviousLine(drawPos.line);
    }
    return finish(page, drawPos, anchorPos, PageTop::DrawPos);
}

// Pieces made per call: a short moment, so that a press is answered at once.
constexpr unsigned PiecesPerMoment = 64;
// How many lines before the page, and at the end of the document, are wrapped ahead.
constexpr int32_t LinesBefore = 8;
constexpr int32_t LinesAtEnd = 4;

}

Page composePage(const DocumentLines& lines, LineBreakCache& breaks, TextMeasurer& measurer, const PageLayout& layout,
    const PageRequest& request)
{
    breaks.validate(lines, measurer, layout.textWidth);
    PageWalker walker(lines, breaks, layout);
    return request.walk == PageWalk::Forward ? walker.forward(request.drawPos, request.anchorPos, request.shift)
                                             : walker.backward(request.drawPos, request.anchorPos, request.shift);
}

bool prepareRowBreaksAround(const DocumentLines& lines, LineBreakCache& breaks, TextMeasurer& measurer,
    const PageLayout& layout, int32_t pageLine)
{
    const int32_t n = static_cast<int32_t>(lines.size());
    if (n == 0)
        return false;
    const int32_t t = pageLine < 0 ? 0 : pageLine >= n ? n - 1 : pageLine;
    breaks.validate(lines, measurer, layout.textWidth);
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
        if (!breaks.completeLine(index, lines[static_cast<size_t>(index)], budget))
            return true;
    }
    breaks.setPreparedAround(t);
    return false;
}
