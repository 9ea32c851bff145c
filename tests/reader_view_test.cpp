// The reading view driven by scripted buttons on real documents: moving by rows and pages, the
// start and the end, the same page after the main menu and the player view, the volume keys
// that leave the page alone, the results it returns, and the place file kept beside the document.

#include "TestSupport.h"

#include "input/Input.h"
#include "reading/ReaderView.h"
#include "reading/ReadingPlace.h"
#include "shell/Globals.h"
#include "shell/MainMenu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

constexpr ButtonCode AKey = 12;
constexpr ButtonCode BKey = 13;
constexpr ButtonCode JRight = 6; // LineDown, and Right in other screens

using Row = std::vector<uint32_t>;
using Page = std::vector<Row>;

// The text rows of the page on the canvas, without the progress bar at the right edge (the bar
// shows where the drawing started, which differs between forward and backward drawings of one page).
Page snapshot()
{
    SDL_Surface* canvas = display.canvas;
    const int textWidth = display.logicalWidth - 2;
    const int rowHeight = display.mainLineHeight;
    Page page(static_cast<size_t>(display.linesPerPage));
    SDL_LockSurface(canvas);
    for (int r = 0; r < display.linesPerPage; ++r) {
        Row& row = page[static_cast<size_t>(r)];
        for (int y = r * rowHeight; y < (r + 1) * rowHeight; ++y) {
            const Uint32* pixels = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(canvas->pixels) + y * canvas->pitch);
            row.insert(row.end(), pixels, pixels + textWidth);
        }
    }
    SDL_UnlockSurface(canvas);
    return page;
}

// Compares two pages row by row and names the rows that differ.
::testing::AssertionResult samePage(const Page& shown, const Page& expected)
{
    if (shown.size() != expected.size())
        return ::testing::AssertionFailure() << "pages of " << shown.size() << " and " << expected.size() << " rows";
    std::string differing;
    for (size_t r = 0; r < shown.size(); ++r)
        if (shown[r] != expected[r])
            differing += " " + std::to_string(r);
    if (differing.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rows" << differing << " differ";
}

bool isBlank(const Row& row)
{
    const Uint32 background = SDL_MapRGB(display.canvas->format, static_cast<Uint8>(display.MainBG.red),
        static_cast<Uint8>(display.MainBG.green), static_cast<Uint8>(display.MainBG.blue));
    for (Uint32 pixel : row)
        if (pixel != background)
            return false;
    return true;
}

std::vector<bool> blankRows(const Page& page)
{
    std::vector<bool> blank;
    for (const Row& row : page)
        blank.push_back(isBlank(row));
    return blank;
}

// Whether the second page is the first moved up by exactly one row.
bool movedUpOneRow(const Page& before, const Page& after)
{
    for (size_t r = 0; r + 1 < before.size(); ++r)
        if (after[r] != before[r + 1])
            return false;
    return after != before;
}

// Short logical lines that each fill one row: "Line 000 of the list" ... .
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

// Title line, a long paragraph, a few short lines, another paragraph, an ending line.
std::string bookDocument()
{
    return "The Title\n" + paragraph(420) + "\nA short line.\nAnother short line.\n" + paragraph(160, 1000)
        + "\nThe end.\n";
}

class ReaderViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace.loadConfig(shippedConfig());
        // The shipped GoStart and GoEnd need buttons without a key; put them on two keys the
        // reading view does not use otherwise.
        input.binding(Action::GoStart).pairs[0] = ButtonPair { AKey, NoButton };
        input.binding(Action::GoEnd).pairs[0] = ButtonPair { BKey, NoButton };
        document.lines.clear();
        document.drawPos = TextPos();
        document.anchorPos = TextPos();
    }

    // Starts the reading view on a document; returns its result.
    int read(const std::string& path)
    {
        display.CurrentFile = path;
        // Every key is up when a view starts, as after the press that ended the last one.
        input.releaseAll();
        return ReaderView::run(MainMenu::run);
    }

    // Holds the buttons of an action for one poll: the last step of a script that ends the view.
    void press(Action action) { buttons.press(action); }

    // The page top stored in the place file.
    TextPos storedTop(const std::string& placePath) { return workspace.storedTop(placePath); }

    TempWorkspace workspace;
    ScriptedButtons buttons;
};

TEST_F(ReaderViewTest, StoresEveryPageTopAndReopensAtTheSamePage)
{
    workspace.write("books/list.txt", listDocument(100));
    Page shown;
    buttons.then([&] {
        EXPECT_EQ(workspace.read("books/list.tlb").size(), 8u);
        EXPECT_EQ(storedTop("books/list.tlb"), (TextPos { 0, 0 }));
        EXPECT_FALSE(isBlank(snapshot()[0]));
    });
    buttons.tap(Action::PageDown).then([&] { EXPECT_EQ(storedTop("books/list.tlb"), (TextPos { 18, 0 })); });
    buttons.tap(Action::PageDown).then([&] {
        EXPECT_EQ(storedTop("books/list.tlb"), (TextPos { 36, 0 }));
        shown = snapshot();
    });
    press(Action::Exit);
    EXPECT_EQ(read("books/list.txt"), 999);
    EXPECT_EQ(display.CurrentFile, "");
    EXPECT_EQ(storedTop("books/list.tlb"), (TextPos { 36, 0 }));

    buttons.then([&] {
        EXPECT_EQ(document.anchorPos, (TextPos { 36, 0 }));
        EXPECT_TRUE(samePage(snapshot(), shown));
    });
    press(Action::Exit);
    EXPECT_EQ(read("books/list.txt"), 999);
    EXPECT_EQ(buttons.remaining(), 0u);
}

TEST_F(ReaderViewTest, ADamagedPlaceFileOpensAtASafePage)
{
    workspace.write("list.txt", listDocument(100));
    struct Case {
        const char* what;
        std::string bytes;
        TextPos firstTop;
    };
    const Case cases[] = {
        { "empty", "", TextPos { 0, 0 } },
        { "two bytes", std::string("\x05\x00", 2), TextPos { 5, 0 } },
        { "negative line", std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 8), TextPos { 0, 0 } },
        { "negative offset", std::string("\x07\x00\x00\x00\x00\x00\x00\xF0", 8), TextPos { 7, 0 } },
        // Far after the end: the page that shows the last row at its top.
        { "largest line", std::string("\xFF\xFF\xFF\x7F\x00\x00\x00\x00", 8), TextPos { 98, 21 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        workspace.write("list.tlb", c.bytes);
        buttons.then([&] { EXPECT_EQ(storedTop("list.tlb"), c.firstTop); });
        press(Action::Exit);
        EXPECT_EQ(read("list.txt"), 999);
        EXPECT_EQ(buttons.remaining(), 0u);
    }
}

TEST_F(ReaderViewTest, APlainFileAndAnArchiveMemberOfTheSameNameShareTheirPlace)
{
    const std::string text = listDocument(60);
    workspace.write("books/story.txt", text);
    writeZip("books/tales.zip", { { "story.txt", text } });
    Page shown;
    buttons.tap(Action::PageDown).then([&] { shown = snapshot(); });
    press(Action::Exit);
    read("books/story.txt");
    EXPECT_EQ(buttons.remaining(), 0u);
    EXPECT_EQ(storedTop("books/story.tlb"), (TextPos { 18, 0 }));

    buttons.then([&] { EXPECT_TRUE(samePage(snapshot(), shown)); }).tap(Action::PageDown);
    press(Action::Exit);
    read("books/tales.zip/story.txt");
    EXPECT_EQ(buttons.remaining(), 0u);
    EXPECT_EQ(storedTop("books/story.tlb"), (TextPos { 36, 0 }));
    EXPECT_FALSE(workspace.exists("books/tales.tlb"));
}

TEST_F(ReaderViewTest, LineDownThenLineUpInsideALongParagraphShowsTheSamePage)
{
    workspace.write("book.txt", bookDocument());
    Page before;
    TextPos topBefore;
    buttons.tap(Action::PageDown).then([&] {
        before = snapshot();
        topBefore = storedTop("book.tlb");
        EXPECT_EQ(topBefore.line, 1) << "the second page lies inside the long paragraph";
        EXPECT_GT(topBefore.offset, 0);
    });
    buttons.tap(Action::LineDown).then([&] { EXPECT_TRUE(movedUpOneRow(before, snapshot())); });
    buttons.tap(Action::LineUp).then([&] {
        EXPECT_TRUE(samePage(snapshot(), before));
        EXPECT_EQ(storedTop("book.tlb"), topBefore);
    });
    // The other way round: one row back, then one row on.
    buttons.tap(Action::LineUp).then([&] { EXPECT_TRUE(movedUpOneRow(snapshot(), before)); });
    buttons.tap(Action::LineDown).then([&] { EXPECT_TRUE(samePage(snapshot(), before)); });
    press(Action::Exit);
    read("book.txt");
    EXPECT_EQ(buttons.remaining(), 0u);
}

TEST_F(ReaderViewTest, HoldingLineDownMovesOneRowAtATimeWithDelayAndRepeat)
{
    workspace.write("book.txt", bookDocument());
    Page previous;
    int moves = 0;
    // Each pass that should move checks that the page moved by exactly one row and was stored.
    auto expectMove = [&] {
        const Page now = snapshot();
        EXPECT_TRUE(movedUpOneRow(previous, now)) << "move " << moves;
        EXPECT_EQ(storedTop("book.tlb"), document.anchorPos) << "move " << moves;
        previous = now;
        ++moves;
    };
    auto expectStill = [&] { EXPECT_TRUE(samePage(snapshot(), previous)) << "after move " << moves; };

    buttons.then([&] { previous = snapshot(); });
    buttons.hold({ JRight }, 10).then(expectMove);      // at once
    buttons.hold({ JRight }, 500).then(expectStill);    // within the key delay
    buttons.hold({ JRight }, 500).then(expectStill);    // exactly the delay
    buttons.hold({ JRight }, 1).then(expectMove);       // more than the delay
    for (int i = 0; i < 60; ++i)                        // then once per repeat interval,
        buttons.hold({ JRight }, 301).then(expectMove); // across logical lines
    buttons.idle();
    press(Action::Exit);
    read("book.txt");
    EXPECT_EQ(moves, 62);
}

TEST_F(ReaderViewTest, PageUpStartGoStartAndGoEnd)
{
    workspace.write("list.txt", listDocument(100));
    Page first;
    buttons.then([&] { first = snapshot(); });
    buttons.tap(Action::PageDown).then([&] { EXPECT_EQ(storedTop("list.tlb"), (TextPos { 18, 0 })); });
    // From a page that starts a logical line, the previous page begins with the empty part of
    // that line before the page top: its bottom row stays blank.
    buttons.tap(Action::PageUp).then([&] {
        const std::vector<bool> blank = blankRows(snapshot());
        EXPECT_TRUE(blank.back());
        EXPECT_FALSE(blank.front());
        // The page ends with line 17, so its top is the end of line 0, where line 1 begins.
        EXPECT_EQ(storedTop("list.tlb"), (TextPos { 0, 21 }));
    });
    buttons.tap(Action::PageDown).tap(Action::PageDown);
    buttons.tap(Action::GoStart).then([&] {
        EXPECT_TRUE(samePage(snapshot(), first));
        EXPECT_EQ(storedTop("list.tlb"), (TextPos { 0, 0 }));
    });
    buttons.tap(Action::GoStart).then([&] { EXPECT_TRUE(samePage(snapshot(), first)); });
    // The end: the last row at the top of the page, blank rows below it.
    buttons.tap(Action::GoEnd).then([&] {
        const std::vector<bool> blank = blankRows(snapshot());
        EXPECT_FALSE(blank.front());
        for (size_t r = 1; r < blank.size(); ++r)
            EXPECT_TRUE(blank[r]) << r;
        EXPECT_EQ(storedTop("list.tlb"), (TextPos { 98, 21 })); // the end of line 98: line 99

    });
    buttons.tap(Action::GoStart).then([&] { EXPECT_TRUE(samePage(snapshot(), first)); });
    press(Action::Exit);
    read("list.txt");
    EXPECT_EQ(buttons.remaining(), 0u);
}

TEST_F(ReaderViewTest, TheSamePageReturnsAfterTheMenuAndThePlayerView)
{
    struct Case {
        const char* reachedBy;
        std::vector<Action> moves;
    };
    const Case cases[] = {
        { "the first page", {} },
        { "PageDown", { Action::PageDown, Action::PageDown } },
        { "LineDown", { Action::PageDown, Action::LineDown } },
        { "LineUp", { Action::PageDown, Action::PageDown, Action::LineUp } },
        { "PageUp", { Action::PageDown, Action::PageDown, Action::PageDown, Action::PageUp } },
        { "GoEnd", { Action::GoEnd } },
        { "GoEnd and LineUp", { Action::GoEnd, Action::LineUp, Action::LineUp } },
    };
    workspace.write("book.txt", bookDocument());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reachedBy);
        Page shown;
        TextPos top;
        for (Action move : c.moves)
            buttons.tap(move);
        buttons.then([&] {
            shown = snapshot();
            top = storedTop("book.tlb");
        });
        // The menu, left with Exit (result 0).
        buttons.tap(Action::Menu).tap(Action::Exit).then([&] {
            EXPECT_TRUE(samePage(snapshot(), shown)) << "after the menu";
            EXPECT_EQ(storedTop("book.tlb"), top) << "after the menu";
        });
        // The player view, left with Exit.
        buttons.tap(Action::Player).tap(Action::Exit).then([&] {
            EXPECT_TRUE(samePage(snapshot(), shown)) << "after the player view";
            EXPECT_EQ(storedTop("book.tlb"), top) << "after the player view";
        });
        press(Action::Exit);
        workspace.write("book.tlb", "");
        EXPECT_EQ(read("book.txt"), 0) << "the last menu result";
        EXPECT_EQ(buttons.remaining(), 0u);
    }
}

TEST_F(ReaderViewTest, TheSameTextStaysAfterTheSettingsSequence)
{
    // "Configure" reloads every setting, which rebuilds the layout; with unchanged settings the
    // page comes back as it was.
    struct Case {
        const char* reachedBy;
        std::vector<Action> moves;
    };
    const Case cases[] = {
        { "PageDown", { Action::PageDown } },
        { "LineDown", { Action::PageDown, Action::LineDown } },
        { "LineUp", { Action::PageDown, Action::PageDown, Action::LineUp } },
        { "PageUp", { Action::PageDown, Action::PageDown, Action::PageUp } },
    };
    workspace.write("book.txt", bookDocument());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reachedBy);
        workspace.write("book.tlb", "");
        Page shown;
        TextPos top;
        uint32_t layout = 0;
        for (Action move : c.moves)
            buttons.tap(move);
        buttons.then([&] {
            shown = snapshot();
            top = storedTop("book.tlb");
            layout = display.layoutGeneration;
        });
        // The menu's second item, then the settings editor left at once.
        buttons.tap(Action::Menu).tap(Action::LineDown).tap(Action::Select).tap(Action::Exit).then([&] {
            EXPECT_NE(display.layoutGeneration, layout) << "the settings were loaded again";
            EXPECT_TRUE(samePage(snapshot(), shown));
            EXPECT_EQ(storedTop("book.tlb"), top);
        });
        press(Action::Exit);
        EXPECT_EQ(read("book.txt"), 0);
        EXPECT_EQ(buttons.remaining(), 0u);
    }
}

TEST_F(ReaderViewTest, VolumeKeysAndIdlePassesDoNotRedraw)
{
    workspace.write("book.txt", bookDocument());
    const Colour Marker { 0, 255, 0 };
    auto markCanvas = [&] { display.fillRect(0, 0, 4, 4, Marker); };
    auto markStays = [&](const char* after) { EXPECT_EQ(countCanvasPixels(0, 0, 4, 4, Marker), 16) << after; };
    StderrCapture errors; // the volume may not reach a sound card here
    int volume = 0;
    buttons.then([&] {
        markCanvas();
        volume = audioPlayer.volume;
    });
    buttons.tap(Action::VolUp).then([&] {
        markStays("VolUp");
        EXPECT_EQ(audioPlayer.volume, std::min(volume + 5, 100));
        volume = audioPlayer.volume;
    });
    buttons.tap(Action::VolDown).then([&] {
        markStays("VolDown");
        EXPECT_EQ(audioPlayer.volume, std::max(volume - 5, 0));
    });
    // A button the view does not use, and nothing at all.
    buttons.tap(Action::Left).idle(5).then([&] { markStays("Left and idle passes"); });
    buttons.tap(Action::LineDown).then([&] { EXPECT_EQ(countCanvasPixels(0, 0, 4, 4, Marker), 0); });
    press(Action::Exit);
    read("book.txt");
    EXPECT_EQ(buttons.remaining(), 0u);
}

TEST_F(ReaderViewTest, ResultsAndTheDocumentLeftBehind)
{
    workspace.write("one.txt", "A document of a single page.\n");
    struct Case {
        const char* what;
        std::function<void()> script;
        int result;
        bool keepsCurrentFile;
    };
    const Case cases[] = {
        { "Exit on a one-page document", [&] { press(Action::Exit); }, 999, false },
        { "Select Doc", [&] { buttons.tap(Action::Menu); press(Action::Select); }, 1, false },
        { "Quit",
            [&] {
                buttons.tap(Action::Menu).tap(Action::LineDown).tap(Action::LineDown);
                press(Action::Select);
            }, -1,
            true },
        { "the menu left, then Exit", [&] {
                buttons.tap(Action::Menu).tap(Action::Exit);
                press(Action::Exit);
            }, 0,
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        buttons.tap(Action::PageDown);
        c.script();
        EXPECT_EQ(read("one.txt"), c.result);
        EXPECT_EQ(display.CurrentFile, c.keepsCurrentFile ? "one.txt" : "");
        EXPECT_EQ(buttons.remaining(), 0u);
        // The place file keeps the top of the last page shown.
        EXPECT_EQ(workspace.read("one.tlb").size(), 8u);
    }
}

TEST_F(ReaderViewTest, ADocumentWithoutLinesReturnsAtOnceWithoutAPlaceFile)
{
    const char* const documents[] = { "missing.txt", "books/tales.zip/missing.txt", "books/gone.zip/a.txt" };
    workspace.makeFolder("books");
    writeZip("books/tales.zip", { { "other.txt", "Another document.\n" } });
    for (const char* path : documents) {
        SCOPED_TRACE(path);
        EXPECT_EQ(read(path), 999);
        EXPECT_EQ(display.CurrentFile, "");
        EXPECT_EQ(buttons.pollCount(), 0) << "nothing was shown";
    }
    EXPECT_FALSE(workspace.exists("missing.tlb"));
    EXPECT_FALSE(workspace.exists("books/missing.tlb"));
    EXPECT_FALSE(workspace.exists("books/a.tlb"));
}

}
