// The contents of the reading menu, driven by scripted buttons over real documents: the chapter of
// the page shown highlighted when the list opens, Select showing and storing the page of the
// heading chosen (inside a joined paragraph: the row that holds it), Exit giving back the same
// page, and a book without chapters.

#include "TestSupport.h"
#include "Wrapping.h"

#include "input/Input.h"
#include "reading/ChapterFinder.h"
#include "reading/ReaderView.h"
#include "shell/Globals.h"
#include "shell/MainMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testing_support;

namespace {

std::vector<uint32_t> canvasPixels()
{
    SDL_Surface* canvas = display.canvas;
    std::vector<uint32_t> pixels;
    SDL_LockSurface(canvas);
    for (int y = 0; y < canvas->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(canvas->pixels) + y * canvas->pitch);
        pixels.insert(pixels.end(), row, row + canvas->w);
    }
    SDL_UnlockSurface(canvas);
    return pixels;
}

// Hard-wrapped prose: numbered sentences, each on a line of its own that fills less than a row.
std::string prose(int first, int lines)
{
    std::string text;
    for (int i = first; i < first + lines; ++i)
        text += "Sentence " + std::to_string(i) + " of the story.\n";
    return text;
}

// Four chapters of twenty lines each after a title line: the headings stand on lines 1, 22, 43
// and 64 of the lines as loaded (line-feed line ends, nothing joined).
std::string fourChapters()
{
    std::string text = "The Long Evenings\n";
    for (int chapter = 1; chapter <= 4; ++chapter)
        text += "Chapter " + std::to_string(chapter) + "\n" + prose(chapter * 100, 20);
    return text;
}

// The row of the list that is highlighted, told by the highlight colour at the left end of each
// row; -1 when none is.
int highlightedRow()
{
    const int Hm = display.menuLineHeight;
    for (int row = 0; (row + 1) * Hm + 10 + Hm <= display.logicalHeight; ++row)
        if (canvasPixel(5, (row + 1) * Hm + 10 + Hm / 2) == display.MenuHiBG)
            return row;
    return -1;
}

class ContentsViewTest : public ::testing::Test {
protected:
    void SetUp() override { useConfig(""); }

    void useConfig(const std::string& extra)
    {
        workspace.loadConfig(shippedConfig() + extra);
        // The shipped GoStart and GoEnd need a button without a key: give them the free Down
        // button and the A-Key with the B-Key.
        input.binding(Action::GoStart).pairs[0] = ButtonPair { 4, NoButton };
        input.binding(Action::GoEnd).pairs[0] = ButtonPair { 12, 13 };
        document.lines.clear();
        document.drawPos = TextPos();
        document.anchorPos = TextPos();
    }

    void read(const std::string& path)
    {
        display.CurrentFile = path;
        input.releaseAll();
        ReaderView::run(MainMenu::run);
    }

    // The reading menu, its second entry.
    void openContents() { buttons.tap(Action::Navigate).tap(Action::LineDown).tap(Action::Select); }

    TextPos storedTop(const std::string& placePath) const { return workspace.storedTop(placePath); }

    TempWorkspace workspace;
    ScriptedButtons buttons;
};

// The list opens at the chapter of the page shown; Select shows the page of the chapter chosen and
// stores its top, the start of its heading's line; Exit gives back the very page shown before.
TEST_F(ContentsViewTest, OpensAtThePagesChapterAndGoesToTheChosenOne)
{
    workspace.write("book.txt", fourChapters());
    std::vector<uint32_t> page;
    // Line 30 lies in the second chapter.
    for (int i = 0; i < 30; ++i)
        buttons.tap(Action::LineDown);
    buttons.then([&] {
        ASSERT_EQ(storedTop("book.tlb"), (TextPos { 30, 0 }));
        page = canvasPixels();
    });
    openContents();
    buttons.then([&] { EXPECT_EQ(highlightedRow(), 1); });
    buttons.tap(Action::Exit).then([&] {
        EXPECT_EQ(canvasPixels(), page);
        EXPECT_EQ(storedTop("book.tlb"), (TextPos { 30, 0 }));
    });
    // Down to the fourth chapter and back up to the third, which Select shows.
    openContents();
    buttons.tap(Action::LineDown).tap(Action::LineDown).tap(Action::LineUp).then([&] {
        EXPECT_EQ(highlightedRow(), 2);
    });
    buttons.tap(Action::Select).then([&] {
        EXPECT_EQ(storedTop("book.tlb"), (TextPos { 43, 0 }));
        EXPECT_NE(canvasPixels(), page);
        page = canvasPixels();
    });
    // The page of a heading belongs to its chapter; GoEnd and GoStart reach the ends of the list,
    // and the volume buttons leave it open.
    openContents();
    buttons.then([&] { EXPECT_EQ(highlightedRow(), 2); });
    buttons.tap(Action::GoEnd).tap(Action::VolUp).then([&] { EXPECT_EQ(highlightedRow(), 3); });
    buttons.tap(Action::GoStart).tap(Action::Select).then([&] { EXPECT_EQ(storedTop("book.tlb"), (TextPos { 1, 0 })); });
    // Before the first heading the first chapter is highlighted.
    buttons.tap(Action::GoStart);
    openContents();
    buttons.then([&] { EXPECT_EQ(highlightedRow(), 0); });
    buttons.tap(Action::Exit);
    buttons.press(Action::Exit);
    read("book.txt");
    EXPECT_EQ(buttons.remaining(), 0u);
}

// With the paragraphs of a line-feed e-text joined the whole book is one line, and a heading
// stands inside it: Select shows the page whose top is the start of the row that holds the
// heading, and the list opened on that page highlights that heading's chapter.
TEST_F(ContentsViewTest, GoesToTheRowOfAHeadingInsideAParagraph)
{
    useConfig("FixGutenburg=1\n");
    std::string text = "The Long Evenings\n";
    for (int chapter = 1; chapter <= 3; ++chapter)
        text += "CHAPTER " + std::to_string(chapter) + "\n" + prose(chapter * 100, 12);
    workspace.write("joined.txt", text);

    TextPos expected { -1, -1 };
    openContents();
    buttons.then([&] {
        ASSERT_EQ(document.lines.size(), 1u);
        const std::string line(document.lines[0]);
        const size_t heading = line.find("CHAPTER 2");
        ASSERT_NE(heading, std::string::npos);
        // The start of the row that holds the heading, from the oracle's rows.
        size_t at = 0;
        for (const std::string& row : wrapLine(line)) {
            const size_t start = line.find(row, at);
            if (start > heading)
                break;
            expected = TextPos { 0, static_cast<int32_t>(start) };
            at = start + row.size();
        }
        ASSERT_GT(expected.offset, 0);
        EXPECT_EQ(highlightedRow(), 0);
    });
    buttons.tap(Action::LineDown).tap(Action::Select).then([&] { EXPECT_EQ(storedTop("joined.tlb"), expected); });
    openContents();
    buttons.then([&] { EXPECT_EQ(highlightedRow(), 1); });
    buttons.tap(Action::Exit).then([&] { EXPECT_EQ(storedTop("joined.tlb"), expected); });
    buttons.press(Action::Exit);
    read("joined.txt");
    EXPECT_EQ(buttons.remaining(), 0u);
}

// A book without headings shows one line that says so and nothing highlighted; Select and Exit
// both give back the page shown before.
TEST_F(ContentsViewTest, ABookWithoutChaptersSaysSo)
{
    workspace.write("plain.txt", prose(1, 60));
    std::vector<uint32_t> page;
    buttons.tap(Action::PageDown).then([&] { page = canvasPixels(); });
    const int Hm = display.menuLineHeight;
    openContents();
    buttons.then([&] {
        EXPECT_EQ(highlightedRow(), -1);
        // The one line, in the first row of the list; the second row is empty.
        EXPECT_GT(countCanvasPixelsOtherThan(6, Hm + 10, display.textWidth(display.labels[NoChaptersLabel], display.menuFont),
                      Hm, display.MainBG),
            0);
        EXPECT_EQ(countCanvasPixelsOtherThan(6, 2 * Hm + 10, 200, Hm, display.MainBG), 0);
        EXPECT_NE(canvasPixels(), page);
    });
    buttons.tap(Action::Select).then([&] { EXPECT_EQ(canvasPixels(), page); });
    openContents();
    buttons.tap(Action::Exit).then([&] { EXPECT_EQ(canvasPixels(), page); });
    buttons.press(Action::Exit);
    read("plain.txt");
    EXPECT_EQ(buttons.remaining(), 0u);
    EXPECT_TRUE(document.chapters.chapters.empty());
    EXPECT_EQ(document.chapters.generation, document.lines.generation());
}

}
