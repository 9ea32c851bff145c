// The reading menu on the A-Key, driven by scripted buttons over real documents: its box over the
// page, the same page after leaving it, "Go to" and the pages it gives at 0, 50 and 100 per cent
// with the place stored, the per cent of a place, and the chords that start with the A-Key.

#include "TestSupport.h"
#include "Wrapping.h"

#include "input/Input.h"
#include "reading/DocumentPercent.h"
#include "reading/LineBreaks.h"
#include "reading/ReaderView.h"
#include "shell/Globals.h"
#include "shell/MainMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

constexpr ButtonCode AKey = 12;
constexpr ButtonCode BKey = 13;

enum Bar { WithBar, WithoutBar };

// The canvas as rows of pixels, the whole of it or without the progress bar at its right edge.
std::vector<uint32_t> canvasPixels(Bar bar = WithBar)
{
    SDL_Surface* canvas = display.canvas;
    const int width = bar == WithBar ? canvas->w : canvas->w - 2;
    std::vector<uint32_t> pixels;
    SDL_LockSurface(canvas);
    for (int y = 0; y < canvas->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(canvas->pixels) + y * canvas->pitch);
        pixels.insert(pixels.end(), row, row + width);
    }
    SDL_UnlockSurface(canvas);
    return pixels;
}

// The pixels of a whole canvas without the bar's two columns.
std::vector<uint32_t> withoutBar(const std::vector<uint32_t>& pixels)
{
    const size_t width = static_cast<size_t>(display.canvas->w);
    std::vector<uint32_t> text;
    for (size_t at = 0; at < pixels.size(); at += width)
        text.insert(text.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at),
            pixels.begin() + static_cast<std::ptrdiff_t>(at + width - 2));
    return text;
}

// Short logical lines of 20 bytes that each fill one row: "Line 000 of the list" ... .
std::string listDocument(int lines)
{
    std::string text;
    char line[64];
    for (int i = 0; i < lines; ++i) {
        snprintf(line, sizeof line, "Line %03d of the list\n", i);
        text += line;
    }
    return text;
}

// One logical line of many numbered words: a paragraph of dozens of rows, each row different.
std::string paragraph(int words, int firstNumber = 0)
{
    static const char* const Fillers[] = { "river", "a", "lantern", "of", "quiet", "harbours", "and" };
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            text += ' ';
        text += Fillers[i % 7];
        if (i % 3 == 0)
            text += std::to_string(firstNumber + i);
    }
    return text;
}

// A title line, a long paragraph, two short lines, another paragraph, an ending:
// the middle of its bytes lies inside the first paragraph, away from the start of any line.
const std::vector<std::string> BookLines = { "The Title", paragraph(420), "A short line.", "Another short line.",
    paragraph(160, 1000), "The end." };

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The top of the page at a per cent of the lines' bytes, worked out from the oracle's rows: the
// start of the row of the line that holds the byte at that fraction of all bytes.
TextPos expectedTop(const std::vector<std::string>& lines, int percent)
{
    size_t total = 0;
    for (const std::string& line : lines)
        total += line.size();
    size_t byte = total * static_cast<size_t>(percent) / 100;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (byte >= lines[i].size()) {
            byte -= lines[i].size();
            continue;
        }
        // The rows of the line, found where they stand in it one after the other.
        int32_t rowStart = 0;
        size_t at = 0;
        for (const std::string& row : wrapLine(lines[i])) {
            const size_t start = lines[i].find(row, at);
            if (start > byte)
                break;
            rowStart = static_cast<int32_t>(start);
            at = start + row.size();
        }
        return TextPos { static_cast<int32_t>(i), rowStart };
    }
    return TextPos { static_cast<int32_t>(lines.size()), 0 };
}

// Where the menu's box and items lie: seven rows (half a row, the title, five items, half a row),
// as wide as the widest padded label.
struct MenuBox {
    int maxW;
    int x;
    int top;
    int mH;
    int titleY() const { return top + mH / 2; }
    int itemY(int k) const { return top + (k + 1) * mH + mH / 2; }
};

MenuBox expectedBox(const std::string& title)
{
    // Five entries, "Go to…" to "Encoding…" (labels 24 to 28), under the title.
    int widest = display.textWidth("  " + title + "  ", display.menuFont);
    for (int label = ReadingMenuLabels; label < ReadingMenuLabels + 5; ++label)
        widest = std::max(widest, display.textWidth("  " + display.labels[static_cast<size_t>(label)] + "  ", display.menuFont));
    const int mH = display.menuLineHeight;
    return { widest, (display.logicalWidth - widest) / 2, (display.logicalHeight - 7 * mH) / 2, mH };
}

// The highlighted item, told by the highlight colour in the trailing blanks of each item; -1 when
// none is, -2 when several are.
int highlightedItem(const MenuBox& box)
{
    int found = -1;
    for (int k = 0; k < 5; ++k)
        if (canvasPixel(box.x + box.maxW - 2, box.itemY(k) + box.mH / 2) == display.MenuHiBG)
            found = found == -1 ? k : -2;
    return found;
}

class ReadingMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace.loadConfig(shippedConfig());
        // The shipped GoEnd needs a button without a key; put it on a chord that starts with the
        // A-Key, which must still fire while the A-Key alone opens the menu.
        input.binding(Action::GoEnd).pairs[0] = ButtonPair { AKey, BKey };
        document.lines.clear();
        document.drawPos = TextPos();
        document.anchorPos = TextPos();
    }

    int read(const std::string& path)
    {
        display.CurrentFile = path;
        input.releaseAll();
        return ReaderView::run(MainMenu::run);
    }

    // Holds the buttons of an action for one poll: the last step of a script that ends the view.
    void press(Action action) { buttons.press(action); }

    TextPos storedTop(const std::string& placePath) { return workspace.storedTop(placePath); }

    TempWorkspace workspace;
    ScriptedButtons buttons;
};

// The A-Key opens the menu over the page with "Go to" highlighted and the per cent in its title;
// Exit gives back the very same canvas and keeps the place.
TEST_F(ReadingMenuTest, OpensOverThePageAndLeavesTheSamePage)
{
    workspace.write("list.txt", listDocument(100));
    std::vector<uint32_t> page;
    std::vector<uint32_t> menuAtPage;
    buttons.tap(Action::PageDown).tap(Action::PageDown).then([&] { page = canvasPixels(); });
    buttons.tap(Action::Navigate).then([&] {
        // The page top is line 36 of 100 equal lines: 36 %.
        const MenuBox box = expectedBox("36 %");
        EXPECT_EQ(canvasPixel(box.x - 1, box.top + box.mH), display.MainFG);
        EXPECT_EQ(canvasPixel(box.x + box.maxW, box.top + box.mH), display.MainFG);
        EXPECT_EQ(canvasPixel(box.x + 1, box.titleY() + box.mH / 2), display.StatBarBG);
        EXPECT_GT(countCanvasPixelsOtherThan(box.x, box.titleY(), box.maxW, box.mH, display.StatBarBG), 0);
        EXPECT_EQ(highlightedItem(box), 0);
        menuAtPage = canvasPixels();
        EXPECT_NE(menuAtPage, page);
    });
    buttons.tap(Action::Exit).then([&] {
        EXPECT_EQ(canvasPixels(), page);
        EXPECT_EQ(storedTop("list.tlb"), (TextPos { 36, 0 }));
    });
    // Up from the first entry goes round to the last one and down comes back; the volume keys
    // leave the menu open, its highlight where it was.
    buttons.tap(Action::Navigate).tap(Action::LineUp).then([&] { EXPECT_EQ(highlightedItem(expectedBox("36 %")), 4); });
    buttons.tap(Action::LineDown).tap(Action::LineDown).tap(Action::VolUp).then([&] {
        EXPECT_EQ(highlightedItem(expectedBox("36 %")), 1);
    });
    buttons.tap(Action::Exit).then([&] { EXPECT_EQ(canvasPixels(), page); });
    press(Action::Exit);
    EXPECT_EQ(read("list.txt"), 999);
    EXPECT_EQ(buttons.remaining(), 0u);
}

// "Go to" shows the page at the chosen per cent and stores its top: 0 % is the first page, 100 %
// the last one (the page GoEnd shows), and 50 % the page whose top is the row that holds the
// middle byte, inside a paragraph. The book opened again shows the same page.
TEST_F(ReadingMenuTest, GoToGivesThePageAtThePerCentAndStoresItsPlace)
{
    workspace.write("book.txt", joined(BookLines));
    TextPos endTop;
    std::vector<uint32_t> endPage;
    buttons.hold({ AKey, BKey }).idle().then([&] {
        endTop = storedTop("book.tlb");
        endPage = canvasPixels();
    });
    press(Action::Exit);
    read("book.txt");
    ASSERT_EQ(buttons.remaining(), 0u);

    // The lines as loaded (the loader drops the empty line).
    const std::vector<std::string> lines = document.lines;
    const TextPos middle = expectedTop(lines, 50);
    ASSERT_EQ(middle.line, 1);
    ASSERT_GT(middle.offset, 0);

    // Every case goes down to 0 first (from wherever the last one left the book: eleven steps of
    // ten, the last of them held at 0), then presses its keys.
    auto fromZero = [](std::vector<Action> keys) {
        keys.insert(keys.begin(), 11, Action::PageUp);
        return keys;
    };
    const struct {
        const char* what;
        std::vector<Action> keys;  // pressed in the "Go to" box
        TextPos expected;
    } cases[] = {
        { "0", fromZero({}), TextPos { 0, 0 } },
        { "50 by tens", fromZero(std::vector<Action>(5, Action::PageDown)), middle },
        { "50 by ones: 52 less two",
          fromZero({ Action::PageDown, Action::PageDown, Action::PageDown, Action::PageDown, Action::PageDown,
              Action::Right, Action::Right, Action::Left, Action::Left }),
          middle },
        { "100, above it held at 100", fromZero(std::vector<Action>(11, Action::PageDown)), endTop },
        { "7", fromZero(std::vector<Action>(7, Action::Right)), expectedTop(lines, 7) },
        { "99", fromZero({ Action::PageDown, Action::PageDown, Action::PageDown, Action::PageDown, Action::PageDown,
                    Action::PageDown, Action::PageDown, Action::PageDown, Action::PageDown, Action::PageDown,
                    Action::Left }),
          expectedTop(lines, 99) },
    };
    // Each case starts from the place the last one stored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> shown;
        buttons.tap(Action::Navigate).tap(Action::Select);
        for (Action key : c.keys)
            buttons.tap(key);
        buttons.tap(Action::Select).then([&] {
            EXPECT_EQ(storedTop("book.tlb"), c.expected);
            shown = canvasPixels();
        });
        press(Action::Exit);
        read("book.txt");
        ASSERT_EQ(buttons.remaining(), 0u);
        if (c.expected == endTop) {
            EXPECT_EQ(shown, endPage);
        }

        // Opened again, the book shows the same text from the stored place (the bar may differ: it
        // tells where the drawing started).
        buttons.then([&] { EXPECT_EQ(canvasPixels(WithoutBar), withoutBar(shown)); });
        press(Action::Exit);
        read("book.txt");
        ASSERT_EQ(buttons.remaining(), 0u);
    }
}

// The box shows the number and the per cent on the progress bar; Exit leaves it for the page
// shown before, whose place stays.
TEST_F(ReadingMenuTest, GoToShowsThePerCentOnTheBarAndExitKeepsThePage)
{
    workspace.write("list.txt", listDocument(100));
    const int H = display.logicalHeight;
    const int barX = display.logicalWidth - 2;
    std::vector<uint32_t> page;
    std::vector<uint32_t> at20;
    buttons.tap(Action::PageDown).then([&] { page = canvasPixels(); });
    // The page top is line 18: 18 %, and two steps up make 20.
    buttons.tap(Action::Navigate).tap(Action::Select).tap(Action::Right).tap(Action::Right).then([&] {
        EXPECT_EQ(canvasPixel(barX, H * 20 / 100 - 1), display.MenuHiBG);
        EXPECT_EQ(canvasPixel(barX, H * 20 / 100), display.StatBarBG);
        at20 = canvasPixels();
    });
    buttons.tap(Action::PageDown).then([&] {
        EXPECT_EQ(canvasPixel(barX + 1, H * 30 / 100 - 1), display.MenuHiBG);
        EXPECT_EQ(canvasPixel(barX + 1, H * 30 / 100), display.StatBarBG);
        EXPECT_NE(canvasPixels(), at20);
    });
    buttons.tap(Action::PageUp).then([&] { EXPECT_EQ(canvasPixels(), at20); });
    buttons.tap(Action::Exit).then([&] {
        EXPECT_EQ(canvasPixels(), page);
        EXPECT_EQ(storedTop("list.tlb"), (TextPos { 18, 0 }));
    });
    press(Action::Exit);
    read("list.txt");
    EXPECT_EQ(buttons.remaining(), 0u);
}

// A chord that starts with the A-Key fires its own action and opens no menu; the A-Key alone
// opens it.
TEST_F(ReadingMenuTest, AChordStartingWithTheAKeyStillFires)
{
    workspace.write("list.txt", listDocument(100));
    std::vector<uint32_t> endPage;
    buttons.hold({ AKey, BKey }).idle().then([&] {
        // The page that shows the last row at its top: the place after line 98.
        EXPECT_EQ(storedTop("list.tlb"), (TextPos { 98, 21 }));
        endPage = canvasPixels();
    });
    // Nothing more is drawn: the menu did not open over the last page.
    buttons.idle(3).then([&] { EXPECT_EQ(canvasPixels(), endPage); });
    buttons.hold({ AKey }).idle().then([&] {
        EXPECT_NE(canvasPixels(), endPage);
        EXPECT_EQ(highlightedItem(expectedBox("99 %")), 0);
    });
    buttons.tap(Action::Exit).then([&] { EXPECT_EQ(canvasPixels(), endPage); });
    press(Action::Exit);
    read("list.txt");
    EXPECT_EQ(buttons.remaining(), 0u);
}

// The per cent of a place is that of the bytes before it, rounded down; places at or after the
// end, and damaged ones, are held to 0..100.
TEST(DocumentPercentTest, PerCentOfAPlace)
{
    DocumentLines lines;
    lines = std::vector<std::string> { "0123456789", "", "01234567890123456789", std::string(70, 'x') };
    const struct {
        TextPos place;
        int percent;
    } cases[] = {
        { { 0, 0 }, 0 },     { { 0, 9 }, 9 },     { { 1, 0 }, 10 },   { { 2, 0 }, 10 },   { { 2, 19 }, 29 },
        { { 2, 21 }, 30 },   { { 3, 69 }, 99 },   { { 3, 70 }, 100 }, { { 4, 0 }, 100 },  { { 900, 3 }, 100 },
        { { -3, 5 }, 0 },    { { 3, -1 }, 30 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentOfBytes(lines, c.place), c.percent) << c.place.line << "," << c.place.offset;

    // The row that holds the byte at the per cent: of lines that begin at the same byte, the one
    // that holds it, not the empty one before it; rows cut at the text width.
    TabledMeasurer measurer;
    LineBreakCache breaks;
    const struct {
        int percent;
        TextPos top;
    } rows[] = {
        { 0, { 0, 0 } }, { 5, { 0, 0 } }, { 10, { 2, 0 } }, { 29, { 2, 11 } }, { 30, { 3, 0 } }, { 44, { 3, 11 } },
        { 99, { 3, 66 } }, { 100, { 4, 0 } }, { -5, { 0, 0 } }, { 250, { 4, 0 } },
    };
    for (const auto& r : rows)
        EXPECT_EQ(rowAtPercent(lines, breaks, measurer, 11, r.percent), r.top) << r.percent << " %";

    DocumentLines empty;
    empty = std::vector<std::string> { "", "" };
    EXPECT_EQ(percentOfBytes(empty, TextPos { 1, 0 }), 0);
}

}
