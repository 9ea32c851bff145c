// Pages drawn forward and backward from the reading positions, checked on the canvas against the
// rows the wrapping gives, with the progress bar, shifts by one row and the end of the document.

#include "TestSupport.h"

#include "IconvConversion.h"
#include "Wrapping.h"

#include "reading/DocumentLoading.h"
#include "reading/PageComposition.h"
#include "reading/TextLineDrawing.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const Colour Red { 255, 0, 0 };
const Colour Highlight { 128, 128, 255 };

// One row of the document as the wrapping cuts it: where it starts and what it shows.
struct Row {
    TextPos start;
    std::string text;
    bool lastOfLine;
};

// Every row of the current document, from the wrapping of each whole line. A row starts after the
// one before it and the space at which that one was broken, if any.
std::vector<Row> documentRows()
{
    std::vector<Row> rows;
    for (size_t line = 0; line < document.lines.size(); ++line) {
        const std::string text(document.lines[line]);
        std::vector<std::string> pieces = wrapLine(text);
        size_t offset = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            rows.push_back(Row { TextPos { static_cast<int32_t>(line), static_cast<int32_t>(offset) }, pieces[i],
                i + 1 == pieces.size() });
            offset += pieces[i].size();
            if (offset < text.size() && text[offset] == ' ')
                ++offset;
        }
    }
    return rows;
}

// The same place written the one way the drawing may stop at: the end of a line is the start of
// the next one.
TextPos normalised(TextPos pos)
{
    if (pos.line >= 0 && pos.line < static_cast<int32_t>(document.lines.size())
        && pos.offset > static_cast<int32_t>(document.lines[pos.line].size()))
        return TextPos { pos.line + 1, 0 };
    return pos;
}

std::string describe(const TextPos& pos) { return "(" + std::to_string(pos.line) + ", " + std::to_string(pos.offset) + ")"; }

// Index of the row that starts at the position, or -1.
int rowAt(const std::vector<Row>& rows, TextPos pos)
{
    pos = normalised(pos);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].start == pos)
            return static_cast<int>(i);
    return -1;
}

// What a page showing these rows (top to bottom; an empty text is a blank row) looks like, with
// the progress bar's background over its whole height. The drawing is done here with the
// display's plain operations. The bar's height is not drawn here: that would copy its rule, and
// the heights of known positions are worked out by hand in TheProgressBarShowsHowFarThePageLies.
struct ExpectedRow {
    std::string text;
    Justify justify = Justify::No;
};

void coverProgressBar()
{
    int barX = display.ScrollBarPos == 0 ? 0 : display.logicalWidth - 2;
    display.fillRect(barX, 0, 2, display.logicalHeight, display.StatBarBG);
}

std::vector<Uint32> expectedPage(const std::vector<ExpectedRow>& rows)
{
    display.clear();
    coverProgressBar();
    int x0 = display.ScrollBarPos == 0 ? 4 : 0;
    for (size_t r = 0; r < rows.size(); ++r)
        drawTextLine(rows[r].text, x0, static_cast<int>(r) * display.mainLineHeight, rows[r].justify);
    return canvasCopy();
}

// The rows from index first down the page, blank after the end of the document.
std::vector<ExpectedRow> rowsFrom(const std::vector<Row>& rows, int first, int count)
{
    std::vector<ExpectedRow> page;
    for (int i = first; i < first + count; ++i)
        page.push_back(ExpectedRow { i >= 0 && i < static_cast<int>(rows.size()) ? rows[i].text : "" });
    return page;
}

class PageCompositionTest : public ::testing::Test {
protected:
    void SetUp() override { workspace.loadConfig(shippedConfig()); }

    void setLines(std::vector<std::string> lines)
    {
        document.lines = std::move(lines);
        document.drawPos = TextPos();
        document.anchorPos = TextPos();
    }

    // A document of numbered lines of one to five rows each, every row different.
    void setNumberedDocument(int lineCount)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < lineCount; ++i) {
            std::string line = "Line " + std::to_string(i) + ":";
            for (int w = 0; w < (i * 7) % 45; ++w)
                line += " word" + std::to_string(i) + "." + std::to_string(w);
            lines.push_back(line);
        }
        setLines(lines);
    }

    // Draws as the reading view does: anchorPos starts at drawPos.
    bool drawFrom(TextPos pos, bool forward, Shift shift)
    {
        document.drawPos = pos;
        document.anchorPos = pos;
        lastResult = forward ? drawPageForward(shift) : drawPageBackward(shift);
        return lastResult;
    }
    TextPos pageTop() const { return lastResult ? document.anchorPos : document.drawPos; }
    TextPos pageEnd() const { return lastResult ? document.drawPos : document.anchorPos; }

    // The page drawn shows these rows; its progress bar is covered before the comparison.
    void expectCanvas(const std::vector<ExpectedRow>& rows)
    {
        coverProgressBar();
        std::vector<Uint32> shown = canvasCopy();
        std::vector<Uint32> expected = expectedPage(rows);
        EXPECT_TRUE(shown == expected) << "the canvas differs from the expected page";
        if (shown != expected)
            saveCanvas(workspace.path() + "/../page-mismatch.bmp");
    }

    TempWorkspace workspace;
    bool lastResult = true;
};

TEST_F(PageCompositionTest, TheFirstPageIsDrawnForwardFromTheStart)
{
    setNumberedDocument(40);
    std::vector<Row> rows = documentRows();
    ASSERT_EQ(display.linesPerPage, 18);
    EXPECT_TRUE(drawFrom(TextPos(), true, Shift::No));
    expectCanvas(rowsFrom(rows, 0, 18));
    EXPECT_EQ(document.anchorPos, TextPos());
    EXPECT_EQ(rowAt(rows, document.drawPos), 18) << describe(document.drawPos);

    // A short document: the rows after its end stay blank and count one line each.
    setLines({ "one", "two", "three" });
    EXPECT_TRUE(drawFrom(TextPos(), true, Shift::No));
    expectCanvas({ { "one" }, { "two" }, { "three" } });
    EXPECT_EQ(document.drawPos, (TextPos { 18, 0 }));
}

TEST_F(PageCompositionTest, PagesFollowEachOtherForwardAndBackward)
{
    setNumberedDocument(60);
    std::vector<Row> rows = documentRows();
    int first = 0;
    // Page down to the end: every page begins after the last row of the one before.
    for (int page = 0; first < static_cast<int>(rows.size()); ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        TextPos from = page == 0 ? TextPos() : pageEnd();
        ASSERT_TRUE(drawFrom(from, true, Shift::No));
        expectCanvas(rowsFrom(rows, first, 18));
        ASSERT_EQ(rowAt(rows, pageTop()), first);
        first += 18;
    }
    // Page up from a page top that starts a logical line: the previous page ends with the blank
    // row of the empty part before the position.
    int top = 36;
    while (rows[top].start.offset != 0)
        ++top;
    EXPECT_FALSE(drawFrom(rows[top].start, false, Shift::No));
    std::vector<ExpectedRow> expected = rowsFrom(rows, top - 17, 17);
    expected.push_back(ExpectedRow { "" });
    expectCanvas(expected);
    EXPECT_EQ(rowAt(rows, document.drawPos), top - 17);
    EXPECT_EQ(document.anchorPos, rows[top].start);

    // Inside a line, the previous page ends right above the position.
    int inside = 40;
    while (rows[inside].start.offset == 0)
        ++inside;
    EXPECT_FALSE(drawFrom(rows[inside].start, false, Shift::No));
    expectCanvas(rowsFrom(rows, inside - 18, 18));
    EXPECT_EQ(rowAt(rows, document.drawPos), inside - 18);
}

TEST_F(PageCompositionTest, BackwardIntoTheFirstPageRedrawsItForward)
{
    setNumberedDocument(40);
    std::vector<Row> rows = documentRows();
    for (int index : { 0, 1, 5, 17 }) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(drawFrom(rows[index].start, false, Shift::No));
        expectCanvas(rowsFrom(rows, 0, 18));
        EXPECT_EQ(document.anchorPos, TextPos());
        EXPECT_EQ(rowAt(rows, document.drawPos), 18);
    }
}

TEST_F(PageCompositionTest, ForwardFromTheEndShowsTheLastRowAtTheTop)
{
    setNumberedDocument(30);
    std::vector<Row> rows = documentRows();
    const int32_t n = 30;
    const int last = static_cast<int>(rows.size()) - 1;
    for (TextPos from : { TextPos { n, 0 }, TextPos { n + 50, 3 } }) {
        SCOPED_TRACE(describe(from));
        EXPECT_FALSE(drawFrom(from, true, Shift::No));
        // Drawn backward from (n + 16, 0); the bar shows where the backward drawing started.
        expectCanvas(rowsFrom(rows, last, 18));
        EXPECT_EQ(rowAt(rows, pageTop()), last);
    }

    // With shift, the first step back from the end spends two rows: after the page that ends
    // exactly at the end, the two bottom rows are blank and the last line is no longer shown.
    EXPECT_TRUE(drawFrom(TextPos(), true, Shift::No));
    int lastLineRows = 0;
    for (const Row& row : rows)
        lastLineRows += row.start.line == n - 1;
    EXPECT_FALSE(drawFrom(TextPos { n, 0 }, false, Shift::Yes));
    int firstShown = last - lastLineRows - 15;
    std::vector<ExpectedRow> expected = rowsFrom(rows, firstShown, 16);
    expected.push_back(ExpectedRow { "" });
    expected.push_back(ExpectedRow { "" });
    expectCanvas(expected);
    EXPECT_EQ(rowAt(rows, document.drawPos), firstShown);
}

TEST_F(PageCompositionTest, ShiftMovesThePageByOneRow)
{
    // A first line longer than the page.
    std::string longLine;
    for (int w = 0; w < 300; ++w)
        longLine += "long" + std::to_string(w) + " ";
    setLines({ longLine, "after one", "after two" });
    std::vector<Row> rows = documentRows();
    ASSERT_GT(rows.size(), 25u);

    EXPECT_TRUE(drawFrom(TextPos(), true, Shift::Yes));
    expectCanvas(rowsFrom(rows, 1, 18));
    EXPECT_EQ(document.anchorPos, rows[1].start);
    EXPECT_EQ(document.drawPos, rows[19].start);
    // The next page begins exactly after the last row shown.
    EXPECT_TRUE(drawFrom(document.drawPos, true, Shift::No));
    expectCanvas(rowsFrom(rows, 19, 18));

    // Backward with shift from the end of that page drops its last row.
    EXPECT_FALSE(drawFrom(rows[30].start, false, Shift::Yes));
    expectCanvas(rowsFrom(rows, 11, 18));
    EXPECT_EQ(document.anchorPos, rows[29].start);
    EXPECT_EQ(document.drawPos, rows[11].start);

    // From the start of a logical line the dropped row is the empty piece before the position.
    setNumberedDocument(40);
    rows = documentRows();
    int top = 30;
    while (rows[top].start.offset != 0)
        ++top;
    EXPECT_FALSE(drawFrom(rows[top].start, false, Shift::Yes));
    expectCanvas(rowsFrom(rows, top - 18, 18));
    EXPECT_EQ(rowAt(rows, document.drawPos), top - 18);
    EXPECT_EQ(rowAt(rows, document.anchorPos), top);
}

// Holding LineDown: every step draws forward from the page top with shift. After a backward page
// whose top is the end of a logical line, the top must still move by exactly one row each time.
TEST_F(PageCompositionTest, RepeatedLineDownAlwaysAdvancesOneRow)
{
    setNumberedDocument(50);
    std::vector<Row> rows = documentRows();
    // Page up from the start of a line: the page drawn backward ends with a blank row and its
    // top is (line - 1, length + 1) when it begins with a whole line.
    int top = 40;
    while (rows[top].start.offset != 0 || rows[top - 17].start.offset != 0)
        ++top;
    EXPECT_FALSE(drawFrom(rows[top].start, false, Shift::No));
    ASSERT_EQ(document.drawPos.offset, static_cast<int32_t>(document.lines[document.drawPos.line].size()) + 1)
        << "the page top should be written as the end of the line before it";
    int expectedTop = top - 17;
    for (int step = 0; step < 25; ++step) {
        SCOPED_TRACE("LineDown " + std::to_string(step));
        EXPECT_TRUE(drawFrom(pageTop(), true, Shift::Yes));
        ++expectedTop;
        EXPECT_EQ(rowAt(rows, pageTop()), expectedTop) << describe(pageTop());
        expectCanvas(rowsFrom(rows, expectedTop, 18));
        if (::testing::Test::HasFailure())
            break;
    }
}

TEST_F(PageCompositionTest, TheProgressBarShowsHowFarThePageLies)
{
    // 40 lines on 240 pixels: 6 pixels a line. The heights below are worked out by hand.
    setNumberedDocument(40);
    struct Case {
        int32_t scrollBarPos;
        TextPos from;
        bool forward;
        int barX;
        int height;
    };
    const Case cases[] = {
        { 1, { 0, 0 }, true, 318, 0 },
        { 1, { 10, 0 }, true, 318, 60 },
        { 1, { 39, 0 }, true, 318, 234 },
        { 0, { 20, 0 }, true, 0, 120 },
        { 5, { 20, 0 }, true, 318, 120 },     // any side but 0 is the right edge
        { 1, { 40, 0 }, true, 318, 240 },     // t = n: the whole height
        { 1, { 400, 0 }, true, 318, 240 },    // past the end, the bar is cut at the canvas's edge
        // The line the drawing was asked for, before an offset past its end moves on to line 11.
        { 1, { 10, 9999 }, true, 318, 60 },
        // Backward: the line of the page's end.
        { 1, { 30, 0 }, false, 318, 180 },
        // 10923 x 240 / 40 = 65538, taken modulo 65536: 2 pixels.
        { 1, { 10923, 0 }, false, 318, 2 },
        // 17895698 x 240 = 4294967520 wraps in 32 bits to 224; 224 / 40 = 5 pixels.
        { 1, { 17895698, 0 }, false, 318, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scrollBarPos) + " " + describe(c.from) + (c.forward ? " forward" : " backward"));
        display.ScrollBarPos = c.scrollBarPos;
        drawFrom(c.from, c.forward, Shift::No);
        EXPECT_EQ(countCanvasPixels(c.barX, 0, 2, c.height, Highlight), 2 * c.height);
        EXPECT_EQ(countCanvasPixels(c.barX, c.height, 2, 240 - c.height, Red), 2 * (240 - c.height));
        // Nothing else on the page is in the bar's colour.
        EXPECT_EQ(countCanvasPixels(c.barX == 0 ? 2 : 0, 0, 318, 240, Red), 0);
    }
    // With the bar on the left the text starts 4 pixels in.
    display.ScrollBarPos = 0;
    setLines({ "|" });
    drawFrom(TextPos(), true, Shift::No);
    EXPECT_EQ(countCanvasPixelsOtherThan(2, 0, 2, 240, display.MainBG), 0);
    EXPECT_GT(countCanvasPixelsOtherThan(4, 0, 10, 13, display.MainBG), 0);
    expectCanvas({ { "|" } });
}

TEST_F(PageCompositionTest, JustifiesEveryRowButTheLastOfALine)
{
    display.JustifyText = 1;
    setNumberedDocument(40);
    std::vector<Row> rows = documentRows();
    auto justified = [&](int first, int count, int lastOfPrefix) {
        std::vector<ExpectedRow> page;
        for (int i = first; i < first + count; ++i) {
            bool last = rows[i].lastOfLine || i == lastOfPrefix;
            page.push_back(ExpectedRow { rows[i].text, last ? Justify::No : Justify::Yes });
        }
        return page;
    };
    drawFrom(TextPos(), true, Shift::No);
    expectCanvas(justified(0, 18, -1));

    // Backward from inside a line: the last row drawn ends the prefix and is not justified.
    int inside = 40;
    while (rows[inside].start.offset == 0)
        ++inside;
    drawFrom(rows[inside].start, false, Shift::No);
    expectCanvas(justified(inside - 18, 18, inside - 1));

    // A justified row ends at the right edge of the text.
    int wide = 0;
    while (rows[wide].lastOfLine)
        ++wide;
    drawFrom(rows[wide].start, true, Shift::No);
    int rightmost = 0;
    for (int x = 0; x < 318; ++x)
        if (countCanvasPixelsOtherThan(x, 0, 1, 13, display.MainBG) > 0)
            rightmost = x;
    EXPECT_GE(rightmost, 310);
}

TEST_F(PageCompositionTest, RightToLeftPagesAreRightAligned)
{
    display.rightToLeft = 1;
    StderrCapture quiet;
    setLines({ "abc def", "ghi" });
    drawFrom(TextPos(), true, Shift::No);
    std::vector<Uint32> shown = canvasCopy();
    std::vector<Uint32> expected = expectedPage({ { "abc def" }, { "ghi" } });
    EXPECT_TRUE(shown == expected);
    // The text lies against the right edge, one space's width in.
    int spaceWidth = display.textWidth(" ", display.mainFont);
    drawFrom(TextPos(), true, Shift::No);
    EXPECT_EQ(countCanvasPixelsOtherThan(320 - spaceWidth, 0, spaceWidth - 2, 26, display.MainBG), 0);
    EXPECT_GT(countCanvasPixelsOtherThan(320 - spaceWidth - 8, 0, 8, 26, display.MainBG), 0);
    EXPECT_EQ(countCanvasPixelsOtherThan(0, 0, 200, 26, display.MainBG), 0);
}

TEST_F(PageCompositionTest, AFontTallerThanTheScreenStillShowsOneRow)
{
    display.MainFontSize = 400;
    display.refreshResources();
    ASSERT_EQ(display.linesPerPage, 0);
    setLines({ "a", "b" });
    EXPECT_TRUE(drawFrom(TextPos(), true, Shift::No));
    EXPECT_GT(countCanvasPixelsOtherThan(0, 0, 316, 240, display.MainBG), 0);
    EXPECT_EQ(document.drawPos, (TextPos { 1, 0 }));
    // From the end and back to the start, no line below 0 is ever produced, also in a document of
    // one line (where the page from the end would start at line n + 0 - 2).
    for (const std::vector<std::string>& lines : { std::vector<std::string> { "a", "b" }, std::vector<std::string> { "a" } })
        for (TextPos from : { TextPos { 2, 0 }, TextPos { 1, 0 }, TextPos { 0, 1 } })
            for (bool forward : { true, false })
                for (Shift shift : { Shift::No, Shift::Yes }) {
                    setLines(lines);
                    drawFrom(from, forward, shift);
                    EXPECT_GE(document.drawPos.line, 0);
                    EXPECT_GE(document.anchorPos.line, 0);
                    EXPECT_GE(document.drawPos.offset, 0);
                }
}

TEST_F(PageCompositionTest, PositionsFromADamagedPlaceAreTreatedSafely)
{
    setNumberedDocument(5);
    std::vector<Row> rows = documentRows();
    const TextPos damaged[] = { { -1, 0 }, { -5, -7 }, { 0, -3 }, { 2, -1 }, { INT32_MIN, INT32_MIN },
        { 1, 100000 }, { INT32_MAX, 0 }, { 4, INT32_MAX } };
    for (const TextPos& from : damaged)
        for (bool forward : { true, false })
            for (Shift shift : { Shift::No, Shift::Yes }) {
                SCOPED_TRACE(describe(from) + (forward ? " forward" : " backward"));
                drawFrom(from, forward, shift);
                for (const TextPos& pos : { document.drawPos, document.anchorPos }) {
                    EXPECT_GE(pos.line, 0);
                    EXPECT_GE(pos.offset, 0);
                }
            }
    // A line before the first is the start of the document.
    drawFrom(TextPos { -3, 9 }, true, Shift::No);
    expectCanvas(rowsFrom(rows, 0, 18));
    // A negative offset is the start of its line.
    drawFrom(TextPos { 2, -4 }, true, Shift::No);
    expectCanvas(rowsFrom(rows, rowAt(rows, TextPos { 2, 0 }), 18));
}

// A Chinese novel in GB18030 read with the CJK font, justified: every row holds as many whole
// characters as fit (26 of 12 pixels in 316), one fewer where a row would otherwise start with
// closing or end with opening punctuation, every character once, drawn from the left margin.
// A row down moves the page by exactly the characters of one row, and a page back from the second
// page shows the first again.
TEST_F(PageCompositionTest, AChinesePageShowsFullRowsOfWholeCharacters)
{
    symlink(CjkFontPath, (workspace.path() + "/wqy-microhei.ttc").c_str());
    display.MainFont = "wqy-microhei.ttc";
    display.MainFontSize = 12;
    display.JustifyText = 1;
    display.refreshResources();
    ASSERT_EQ(display.linesPerPage, 16);
    const std::vector<std::string> paragraph = {
        "我们村子里的人都说，他是一个好人。每天早上，他都会让",
        "孩子们跟着他去河边散步，看着太阳从山后慢慢升起来。",     // not ending with 「
        "「你为什么每天都来这里？」有一天，一个小孩子轻声问",     // the next row does not start with 。
        "他。他笑了笑，没有回答，只是让孩子坐在他身边，一起看",
        "日出。",
    };
    std::string text;
    for (int line = 0; line < 4; ++line) {
        for (const std::string& row : paragraph)
            text += row;
        text += "\r\n";
    }
    std::string novel;
    ASSERT_TRUE(convertWithIconv(text, "GB18030", "UTF-8", novel));
    workspace.write("novel.txt", novel);
    display.CurrentFile = "novel.txt";
    loadDocument();
    ASSERT_EQ(document.lines.size(), 4u);
    std::vector<ExpectedRow> rows;
    for (int line = 0; line < 4; ++line)
        for (const std::string& row : paragraph)
            rows.push_back(ExpectedRow { row });
    auto page = [&](size_t first) {
        return std::vector<ExpectedRow>(rows.begin() + static_cast<long>(first),
            rows.begin() + static_cast<long>(std::min(first + 16, rows.size())));
    };

    EXPECT_TRUE(drawFrom(TextPos(), true, Shift::No));
    expectCanvas(page(0));
    const TextPos secondPage = pageEnd();
    EXPECT_EQ(secondPage, (TextPos { 3, static_cast<int32_t>(paragraph[0].size()) }));

    // LineDown: the page top moves past the 26 characters of the first row and nothing else.
    EXPECT_TRUE(drawFrom(TextPos(), true, Shift::Yes));
    EXPECT_EQ(document.anchorPos, (TextPos { 0, static_cast<int32_t>(paragraph[0].size()) }));
    expectCanvas(page(1));

    // PageUp from the second page ends right above its top: the first page again.
    EXPECT_FALSE(drawFrom(secondPage, false, Shift::No));
    expectCanvas(page(0));
    EXPECT_EQ(document.drawPos, TextPos());
    // From a row further on, the page above begins inside the first line, at its second row.
    const TextPos thirdRow { 3, static_cast<int32_t>(paragraph[0].size() + paragraph[1].size()) };
    EXPECT_FALSE(drawFrom(thirdRow, false, Shift::No));
    expectCanvas(page(1));
    EXPECT_EQ(document.drawPos, (TextPos { 0, static_cast<int32_t>(paragraph[0].size()) }));
}

// A Russian text in DejaVu Sans: every row holds as many words as fit, as on a page of Latin text.
TEST_F(PageCompositionTest, ARussianPageHasRowsAsFullAsTheWordsAllow)
{
    symlink(DejaVuFontPath, (workspace.path() + "/DejaVu.ttf").c_str());
    display.MainFont = "DejaVu.ttf";
    display.refreshResources();
    const std::string paragraph =
        "Все счастливые семьи похожи друг на друга, каждая несчастливая семья несчастлива по-своему. Всё "
        "смешалось в доме Облонских. Жена узнала, что муж был в связи с бывшею в их доме француженкою-"
        "гувернанткой, и объявила мужу, что не может жить с ним в одном доме. Положение это продолжалось уже "
        "третий день и мучительно чувствовалось и самими супругами, и всеми членами семьи, и домочадцами.";
    setLines({ paragraph });
    // The rows that words of this font fill: a word goes on the row while the row still fits.
    std::vector<ExpectedRow> expected;
    std::string row;
    size_t start = 0;
    while (start <= paragraph.size()) {
        size_t space = std::min(paragraph.find(' ', start), paragraph.size());
        std::string word = paragraph.substr(start, space - start);
        std::string longer = row.empty() ? word : row + " " + word;
        if (display.textWidth(longer, display.mainFont) <= 316) {
            row = longer;
        } else {
            expected.push_back(ExpectedRow { row });
            row = word;
        }
        start = space + 1;
    }
    expected.push_back(ExpectedRow { row });
    ASSERT_GE(expected.size(), 6u);
    EXPECT_TRUE(drawFrom(TextPos(), true, Shift::No));
    expectCanvas(expected);
}

// A document loaded from an archive, paged through to the end and back to the start, shows on the
// canvas exactly the rows of its lines in order.
TEST_F(PageCompositionTest, ALoadedDocumentIsShownPageByPage)
{
    std::string text = "\xEF\xBB\xBFThe Reader's Tale\r\n\r\n";
    for (int paragraph = 0; paragraph < 12; ++paragraph) {
        text += "  Paragraph " + std::to_string(paragraph) + ".";
        for (int sentence = 0; sentence < paragraph * 3 + 1; ++sentence)
            text += " Sentence " + std::to_string(sentence) + " of paragraph " + std::to_string(paragraph) + " goes on.";
        text += "\r\n\r\n";
    }
    workspace.makeFolder("books");
    writeZip(workspace.path() + "/books/tale.zip", { { "tale/tale.txt", text } });
    display.CurrentFile = "books/tale.zip/tale/tale.txt";
    loadDocument();
    ASSERT_EQ(document.lines.size(), 26u);
    EXPECT_EQ(document.lines[0], "The Reader's Tale");

    std::vector<Row> rows = documentRows();
    ASSERT_GT(rows.size(), 54u);
    // Forward, page by page, until the end.
    std::vector<TextPos> tops;
    bool drewForward = drawFrom(TextPos(), true, Shift::No);
    int first = 0;
    while (true) {
        SCOPED_TRACE("forward page at row " + std::to_string(first));
        ASSERT_TRUE(drewForward);
        tops.push_back(pageTop());
        expectCanvas(rowsFrom(rows, first, 18));
        EXPECT_EQ(rowAt(rows, pageTop()), first);
        first += 18;
        if (first >= static_cast<int>(rows.size()))
            break;
        drewForward = drawFrom(pageEnd(), true, Shift::No);
    }
    // The end of the document: one more page down shows the last row at the top.
    EXPECT_FALSE(drawFrom(pageEnd(), true, Shift::No));
    EXPECT_EQ(rowAt(rows, pageTop()), static_cast<int>(rows.size()) - 1);
    // Back to the start page by page: every page ends right above the top of the one after it,
    // with a blank bottom row when that top is written as the start of a logical line.
    int top = static_cast<int>(rows.size()) - 1;
    for (int page = 0; page < 20 && top > 0; ++page) {
        SCOPED_TRACE("backward page ending above row " + std::to_string(top));
        TextPos from = pageTop();
        bool forward = drawFrom(from, false, Shift::No);
        // Only a position written as the start of a line (not as the end of the one before it)
        // begins with the empty part before it.
        int blank = from.offset == 0 ? 1 : 0;
        int above = 18 - blank;
        if (forward) {
            expectCanvas(rowsFrom(rows, 0, 18));
            top = 0;
            break;
        }
        std::vector<ExpectedRow> expected = rowsFrom(rows, top - above, above);
        if (blank)
            expected.push_back(ExpectedRow { "" });
        expectCanvas(expected);
        top -= above;
        EXPECT_EQ(rowAt(rows, pageTop()), top);
    }
    EXPECT_EQ(top, 0);
}

}
