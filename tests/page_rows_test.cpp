// Rows and pages as text: lines cut into rows and pages composed from the remembered breaks, with
// a measurer of tabled widths (every character one pixel unless the table says otherwise), stated
// as the texts of the rows. The program needs no font, no screen and none of the global objects:
// it links only the reading core, the test main and the oracles (see tests/CMakeLists.txt).

#include "Wrapping.h"

#include "reading/Document.h"
#include "reading/LineBreaks.h"
#include "reading/DocumentPercent.h"
#include "reading/PageWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

using Rows = std::vector<std::string>;

std::string repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Rows ten pixels apart on a canvas four pixels wider than the text, the bar on the right.
PageLayout layoutOf(int textWidth, int rowsPerPage)
{
    PageLayout layout;
    layout.textWidth = textWidth;
    layout.rowsPerPage = rowsPerPage;
    layout.rowHeight = 10;
    layout.canvasWidth = textWidth + 4;
    layout.canvasHeight = rowsPerPage * 10;
    return layout;
}

std::string describe(const TextPos& pos) { return "(" + std::to_string(pos.line) + ", " + std::to_string(pos.offset) + ")"; }

// The texts of a page's slots from the top down; a slot without a row is "".
Rows shownRows(const Page& page, const DocumentLines& lines, const PageLayout& layout)
{
    Rows rows(static_cast<size_t>(layout.rowsPerPage > 0 ? layout.rowsPerPage : 1));
    int previousY = -1;
    for (const PageRow& row : page.rows) {
        EXPECT_GT(row.y, previousY) << "rows are listed from the top down, one per slot";
        previousY = row.y;
        const size_t slot = static_cast<size_t>(row.y / layout.rowHeight);
        EXPECT_EQ(row.y % layout.rowHeight, 0);
        if (slot >= rows.size()) {
            ADD_FAILURE() << "a row below the page at y " << row.y;
            continue;
        }
        rows[slot] = std::string(lines[static_cast<size_t>(row.line)].substr(row.piece.start, row.piece.length));
    }
    return rows;
}

// The rows without the spaces at their ends. A page walked backward shows the wrapping of the
// part of a line above its end, whose last row may keep the space at which the whole line's row
// was broken (a part too short to be measured is taken whole): the same row on the screen.
Rows trimmed(Rows rows)
{
    for (std::string& row : rows)
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
    return rows;
}

// The pieces of every line of a document, as the page composition must show them, one after the
// other, with where each starts.
struct DocumentRow {
    TextPos start;
    std::string text;
};

std::vector<DocumentRow> everyRow(const DocumentLines& lines, TextMeasurer& measurer, int textWidth)
{
    std::vector<DocumentRow> rows;
    for (size_t line = 0; line < lines.size(); ++line) {
        const std::string text(lines[line]);
        size_t offset = 0;
        for (const std::string& piece : wrapLine(text, measurer, textWidth)) {
            rows.push_back(DocumentRow { TextPos { static_cast<int32_t>(line), static_cast<int32_t>(offset) }, piece });
            offset += piece.size();
            if (offset < text.size() && text[offset] == ' ')
                ++offset;
        }
    }
    return rows;
}

TEST(RowsAsText, LinesAreCutWhereTheWidthsSay)
{
    // Ten pixels of text: with "W" and "i" one pixel wide, fewer than ten characters are taken
    // whole, more than ten never fit, and the break search looks at twenty.
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // four letters
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97";  // three characters
    const std::string comma = "\xEF\xBC\x8C";  // ideographic comma, which no row may start with
    struct Case {
        const char* name;
        std::map<std::string, int> widths;
        std::string line;
        Rows rows;
    };
    const Case cases[] = {
        { "an empty line is one blank row", {}, "", { "" } },
        { "a line that fits", {}, "one two", { "one two" } },
        { "ten characters fill a row exactly", {}, "aaaa bbbbb", { "aaaa bbbbb" } },
        { "breaks at the last space that fits", {}, "one two three four five", { "one two", "three four", "five" } },
        { "a word longer than a row ends after the last letter that fits", {}, "abcdefghijklmnopqrstuvwxyz",
            { "abcdefghij", "klmnopqrst", "uvwxyz" } },
        { "a run of spaces: the break consumes one", {}, "aaaaa  bbbbbb", { "aaaaa ", "bbbbbb" } },
        { "a leading space stays on the first row", {}, " aaaa bbbbb cc", { " aaaa", "bbbbb cc" } },
        { "letters of two bytes count as one character", {}, hebrew + " " + hebrew + " " + hebrew,
            { hebrew + " " + hebrew, hebrew } },
        { "Chinese breaks between characters", {}, repeat(chinese, 4), { repeat(chinese, 3) + "\xE4\xB8\xAD", "\xE6\x96\x87\xE5\xAD\x97" } },
        { "no row starts with a closing comma", {}, repeat(chinese, 3) + "\xE4\xB8\xAD" + comma + repeat(chinese, 2),
            { repeat(chinese, 3), "\xE4\xB8\xAD" + comma + repeat(chinese, 2) } },
        { "fewer characters than W's fit are taken whole, unmeasured", { { "m", 3 } }, "mmmmmmmmm", { "mmmmmmmmm" } },
        { "a wide W makes short lines be measured", { { "W", 5 }, { "m", 3 } }, "mmmm", { "mmm", "m" } },
        { "a wide W still takes short lines whole", { { "W", 5 }, { "m", 3 } }, "m", { "m" } },
        { "a run without a space ends after the last letter that fits", { { "W", 5 }, { "n", 3 }, { "m", 2 } },
            "mmmmnmm", { "mmmm", "nmm" } },
        { "a character wider than a row still makes a row", { { "W", 12 }, { "@", 12 } }, "@@ @", { "@", "@", "@" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabledMeasurer measurer(c.widths);
        EXPECT_EQ(wrapLine(c.line, measurer, 10), c.rows);
    }
}

// The rows of this document with ten pixels of text:
//   line 0: "one two" / "three four" / "five"
//   line 1: "" (an empty line is a blank row)
//   line 2: "abcdefghij" / "klmnopqrst" / "uvwxyz"
//   line 3: "end"
const std::vector<std::string> Sample = { "one two three four five", "", "abcdefghijklmnopqrstuvwxyz", "end" };

TEST(PagesAsText, EveryWayOfTurningShowsTheRowsItShould)
{
    DocumentLines lines;
    lines = Sample;
    struct Case {
        const char* name;
        PageWalk walk;
        TextPos from;
        Shift shift;
        Rows rows;
        TextPos top;
        TextPos end;
    };
    const Case cases[] = {
        { "the first page", PageWalk::Forward, { 0, 0 }, Shift::No, { "one two", "three four", "five" }, { 0, 0 }, { 1, 0 } },
        { "page down", PageWalk::Forward, { 1, 0 }, Shift::No, { "", "abcdefghij", "klmnopqrst" }, { 1, 0 }, { 2, 20 } },
        { "page down to the end: blank rows after it", PageWalk::Forward, { 2, 20 }, Shift::No, { "uvwxyz", "end", "" },
            { 2, 20 }, { 5, 0 } },
        { "an offset past the end of a line is the start of the next", PageWalk::Forward, { 0, 99 }, Shift::No,
            { "", "abcdefghij", "klmnopqrst" }, { 1, 0 }, { 2, 20 } },
        { "a row down", PageWalk::Forward, { 0, 0 }, Shift::Yes, { "three four", "five", "" }, { 0, 8 }, { 2, 0 } },
        { "page up from inside a line ends right above it", PageWalk::Backward, { 2, 20 }, Shift::No,
            { "", "abcdefghij", "klmnopqrst" }, { 0, 24 }, { 2, 20 } },
        { "page up from the start of a line ends with the empty part before it", PageWalk::Backward, { 1, 0 },
            Shift::No, { "three four", "five", "" }, { 0, 8 }, { 1, 0 } },
        { "page up reaching the start shows the first page", PageWalk::Backward, { 0, 8 }, Shift::No,
            { "one two", "three four", "five" }, { 0, 0 }, { 1, 0 } },
        { "a row up", PageWalk::Backward, { 2, 20 }, Shift::Yes, { "five", "", "abcdefghij" }, { 0, 19 }, { 2, 10 } },
        { "the end shows the last row at the top", PageWalk::Forward, { 4, 0 }, Shift::No, { "end", "", "" },
            { 2, 27 }, { 5, 0 } },
        { "the start", PageWalk::Backward, { 0, 0 }, Shift::No, { "one two", "three four", "five" }, { 0, 0 }, { 1, 0 } },
        { "a damaged place is the start", PageWalk::Forward, { -4, -9 }, Shift::No, { "one two", "three four", "five" },
            { 0, 0 }, { 1, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabledMeasurer measurer;
        LineBreakCache breaks;
        const PageLayout layout = layoutOf(10, 3);
        const Page page = composePage(lines, breaks, measurer, layout, PageRequest { c.walk, c.from, c.from, c.shift });
        EXPECT_EQ(shownRows(page, lines, layout), c.rows);
        EXPECT_EQ(page.topPos(), c.top) << describe(page.topPos());
        EXPECT_EQ(page.endPos(), c.end) << describe(page.endPos());
    }

    // An empty document shows nothing, whichever way it is walked.
    DocumentLines none;
    TabledMeasurer measurer;
    LineBreakCache breaks;
    for (PageWalk walk : { PageWalk::Forward, PageWalk::Backward }) {
        const Page page = composePage(none, breaks, measurer, layoutOf(10, 3), PageRequest { walk, {}, {}, Shift::No });
        EXPECT_TRUE(page.rows.empty());
        EXPECT_EQ(page.bar.highlight, 0);
    }
}

TEST(PagesAsText, RowsAreJustifiedPlacedAndBarredAsTheLayoutSays)
{
    DocumentLines lines;
    lines = Sample;
    TabledMeasurer measurer;
    LineBreakCache breaks;
    PageLayout layout = layoutOf(10, 3);
    layout.justify = Justify::Yes;
    struct Case {
        const char* name;
        PageWalk walk;
        TextPos from;
        std::vector<Justify> justified;  // per row, from the top
        int highlight;                   // how far the page's line lies: t x 30 / 4
    };
    const Case cases[] = {
        { "every row but the last of its line", PageWalk::Forward, { 0, 0 }, { Justify::Yes, Justify::Yes, Justify::No }, 0 },
        { "a page that ends inside a line", PageWalk::Forward, { 1, 0 }, { Justify::No, Justify::Yes, Justify::Yes }, 7 },
        { "backward, the row ending the part shown is the last", PageWalk::Backward, { 2, 20 },
            { Justify::No, Justify::Yes, Justify::No }, 15 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Page page = composePage(lines, breaks, measurer, layout, PageRequest { c.walk, c.from, c.from, Shift::No });
        std::vector<Justify> justified;
        for (const PageRow& row : page.rows) {
            justified.push_back(row.justify);
            EXPECT_EQ(row.x, 0);
        }
        EXPECT_EQ(justified, c.justified);
        EXPECT_EQ(page.bar.x, 12);
        EXPECT_EQ(page.bar.height, 30);
        EXPECT_EQ(page.bar.highlight, c.highlight);
    }
    // With the bar on the left, the rows start four pixels in.
    layout.bar = BarSide::Left;
    const Page page = composePage(lines, breaks, measurer, layout, PageRequest {});
    EXPECT_EQ(page.bar.x, 0);
    ASSERT_FALSE(page.rows.empty());
    EXPECT_EQ(page.rows[0].x, 4);
    EXPECT_EQ(page.rows[0].y, 0);
    EXPECT_EQ(page.rows[2].y, 20);
}

// The paragraph's direction is that of its first strong letter, wherever in the line it lies,
// also for the rows of a long line far from it; the language file may make every paragraph right
// to left.
TEST(PagesAsText, EveryRowHasItsParagraphsDirection)
{
    const std::string alef = "\xD7\x90";
    const std::string digits = repeat("1234567 ", 700);  // longer than a line looked at per row
    DocumentLines lines;
    lines = std::vector<std::string> {
        "123 " + alef,        // right to left, though its first row holds no letter
        "abc " + alef,        // left to right
        digits + alef,        // a long line whose only letter is at its end
        digits,               // a long line without a letter: left to right
        alef + " " + digits,  // a long line that starts right to left
        "d " + alef + " " + digits,
    };
    const TextDirection R = TextDirection::RightToLeft;
    const TextDirection L = TextDirection::LeftToRight;
    struct Case {
        TextPos from;
        Paragraphs paragraphs;
        TextDirection expected;
    };
    const Case cases[] = {
        { { 0, 0 }, Paragraphs::ByFirstStrongLetter, R },
        { { 1, 0 }, Paragraphs::ByFirstStrongLetter, L },
        { { 2, 0 }, Paragraphs::ByFirstStrongLetter, R },
        { { 2, 4000 }, Paragraphs::ByFirstStrongLetter, R },
        { { 3, 2400 }, Paragraphs::ByFirstStrongLetter, L },
        { { 4, 5000 }, Paragraphs::ByFirstStrongLetter, R },
        { { 5, 800 }, Paragraphs::ByFirstStrongLetter, L },
        { { 1, 0 }, Paragraphs::RightToLeft, R },
        { { 3, 80 }, Paragraphs::RightToLeft, R },
    };
    TabledMeasurer measurer;
    LineBreakCache breaks;
    for (int round = 0; round < 2; ++round) {
        // The second round asks again, from what the first one remembered.
        for (const Case& c : cases) {
            SCOPED_TRACE("round " + std::to_string(round) + " from " + describe(c.from));
            PageLayout layout = layoutOf(10, 1);
            layout.paragraphs = c.paragraphs;
            for (PageWalk walk : { PageWalk::Forward, PageWalk::Backward }) {
                const Page page = composePage(lines, breaks, measurer, layout, PageRequest { walk, c.from, c.from, Shift::No });
                ASSERT_EQ(page.rows.size(), 1u);
                EXPECT_EQ(page.rows[0].line, c.from.line);
                EXPECT_EQ(page.rows[0].paragraph, c.expected);
            }
        }
    }
}

// Paging forward from the start to the end and back shows every row of the document once each
// way, in order, in several widths and page heights, with some widths from a table; a row down
// and a row up move by exactly one row. (A rest of a line with fewer characters than "W"s fit is
// taken whole: where a letter is wider than "W", a page may start with a row that the whole
// line's wrapping cuts otherwise.)
TEST(PagesAsText, PagingThroughADocumentShowsEveryRowOnceEachWay)
{
    std::vector<std::string> text;
    for (int i = 0; i < 30; ++i) {
        std::string line;
        for (int w = 0; w < (i * 7) % 23; ++w)
            line += (w ? " " : "") + std::string("w") + std::to_string(i) + repeat("x", (i + w) % 9);
        text.push_back(line);
    }
    text.push_back("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 " + repeat("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 12));
    DocumentLines lines;
    lines = text;
    for (int textWidth : { 7, 12, 31 }) {
        for (int rowsPerPage : { 1, 4, 9 }) {
            SCOPED_TRACE(std::to_string(textWidth) + " pixels, " + std::to_string(rowsPerPage) + " rows");
            // "W" the widest, as the estimates that take short rests whole assume.
            TabledMeasurer measurer({ { "W", 3 }, { "x", 2 }, { "\xE6\x96\x87", 3 } });
            LineBreakCache breaks;
            const PageLayout layout = layoutOf(textWidth, rowsPerPage);
            const std::vector<DocumentRow> rows = everyRow(lines, measurer, textWidth);
            auto pageAt = [&](PageWalk walk, TextPos from, Shift shift) {
                return composePage(lines, breaks, measurer, layout, PageRequest { walk, from, from, shift });
            };
            auto rowsFrom = [&](size_t first) {
                Rows expected;
                for (size_t i = first; i < first + static_cast<size_t>(rowsPerPage); ++i)
                    expected.push_back(i < rows.size() ? rows[i].text : "");
                return expected;
            };
            auto indexOf = [&](TextPos pos) {
                if (pos.line < static_cast<int32_t>(lines.size())
                    && pos.offset > static_cast<int32_t>(lines[static_cast<size_t>(pos.line)].size()))
                    pos = TextPos { pos.line + 1, 0 };
                for (size_t i = 0; i < rows.size(); ++i)
                    if (rows[i].start == pos)
                        return static_cast<int>(i);
                return -1;
            };

            size_t first = 0;
            Page page = pageAt(PageWalk::Forward, TextPos(), Shift::No);
            while (first < rows.size()) {
                SCOPED_TRACE("forward from row " + std::to_string(first));
                ASSERT_EQ(trimmed(shownRows(page, lines, layout)), trimmed(rowsFrom(first)));
                ASSERT_EQ(indexOf(page.topPos()), static_cast<int>(first));
                // A row down from here shows the rows from the next one.
                const Page down = pageAt(PageWalk::Forward, page.topPos(), Shift::Yes);
                ASSERT_EQ(trimmed(shownRows(down, lines, layout)), trimmed(rowsFrom(first + 1)));
                first += static_cast<size_t>(rowsPerPage);
                page = pageAt(PageWalk::Forward, page.endPos(), Shift::No);
            }
            // Back from a page top inside a line: every page ends right above the one after it.
            int top = static_cast<int>(rows.size()) - 1;
            while (rows[static_cast<size_t>(top)].start.offset == 0)
                --top;
            page = pageAt(PageWalk::Forward, rows[static_cast<size_t>(top)].start, Shift::No);
            while (top > 0) {
                SCOPED_TRACE("backward above row " + std::to_string(top));
                const TextPos from = page.topPos();
                page = pageAt(PageWalk::Backward, from, Shift::No);
                // A position written as the start of a line ends the page above with the empty
                // part before it.
                const int blank = from.offset == 0 ? 1 : 0;
                const int above = std::min(rowsPerPage - blank, top);
                if (page.top == PageTop::AnchorPos) {
                    ASSERT_EQ(trimmed(shownRows(page, lines, layout)), trimmed(rowsFrom(0)));
                    break;
                }
                Rows expected = rowsFrom(static_cast<size_t>(top - above));
                expected.resize(static_cast<size_t>(above));
                if (blank)
                    expected.push_back("");
                expected.resize(static_cast<size_t>(rowsPerPage));
                ASSERT_EQ(trimmed(shownRows(page, lines, layout)), trimmed(expected));
                top -= above;
                ASSERT_EQ(indexOf(page.topPos()), top);
                if (blank == 0 && top > 0) {
                    // A row up from the end of this page shows the rows from the one above.
                    const Page up = pageAt(PageWalk::Backward, page.endPos(), Shift::Yes);
                    ASSERT_EQ(indexOf(up.topPos()), top - 1);
                }
            }
        }
    }
}

// The remembered breaks belong to one measurer's widths and one text width: a change of either
// makes the rows anew.
TEST(PagesAsText, OtherWidthsAreNeverShownWithOldBreaks)
{
    DocumentLines lines;
    lines = Sample;
    TabledMeasurer measurer;
    LineBreakCache breaks;
    const PageRequest start { PageWalk::Forward, {}, {}, Shift::No };
    EXPECT_EQ(shownRows(composePage(lines, breaks, measurer, layoutOf(10, 3), start), lines, layoutOf(10, 3)),
        (Rows { "one two", "three four", "five" }));
    EXPECT_EQ(shownRows(composePage(lines, breaks, measurer, layoutOf(14, 3), start), lines, layoutOf(14, 3)),
        (Rows { "one two three", "four five", "" }));
    measurer.setWidth("e", 3);
    EXPECT_EQ(shownRows(composePage(lines, breaks, measurer, layoutOf(14, 3), start), lines, layoutOf(14, 3)),
        (Rows { "one two", "three four", "five" }));
    // The same widths again: nothing is measured to show the same page.
    const size_t before = measurer.widthCalls();
    composePage(lines, breaks, measurer, layoutOf(14, 3), start);
    EXPECT_EQ(measurer.widthCalls(), before);
}

// The row that holds a byte (what "Go to", the contents and a change of encoding show) is, for
// every byte of every line, the row of the oracle's wrapping whose text runs past it; the place
// after the end is the end, and lines too short to be measured are one row.
TEST(RowsAsText, TheRowThatHoldsEveryByte)
{
    std::vector<std::string> text = { "", "ab", repeat("word ", 60) + repeat("x", 40) + " tail",
        repeat("\xE4\xB8\xAD\xE6\x96\x87", 30) };
    DocumentLines lines;
    lines = text;
    for (int textWidth : { 6, 17, 40 }) {
        SCOPED_TRACE(std::to_string(textWidth) + " pixels");
        TabledMeasurer measurer({ { "W", 3 }, { "x", 2 }, { "\xE6\x96\x87", 3 } });
        LineBreakCache breaks;
        const std::vector<DocumentRow> rows = everyRow(lines, measurer, textWidth);
        for (size_t line = 0; line < lines.size(); ++line) {
            for (size_t offset = 0; offset <= lines[line].size(); ++offset) {
                TextPos expected { static_cast<int32_t>(line), 0 };
                for (const DocumentRow& row : rows) {
                    if (row.start.line != static_cast<int32_t>(line))
                        continue;
                    expected = row.start;
                    const size_t end = static_cast<size_t>(row.start.offset) + row.text.size();
                    if (end + (end < lines[line].size() && lines[line][end] == ' ' ? 1 : 0) > offset
                        || end >= lines[line].size())
                        break;
                }
                const TextPos found = rowHolding(lines, breaks, measurer, textWidth,
                    TextPos { static_cast<int32_t>(line), static_cast<int32_t>(offset) });
                ASSERT_EQ(describe(found), describe(expected)) << "line " << line << ", byte " << offset;
            }
        }
        EXPECT_EQ(describe(rowHolding(lines, breaks, measurer, textWidth, TextPos { 4, 0 })), describe(TextPos { 4, 0 }));
    }
}

}
