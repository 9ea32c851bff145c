// The encoding a reader chooses for a book: the small file that keeps it beside the book (read
// back, refused when it is no file of ours, removed for "Automatic"), the loader using it, and the
// reading menu's "Encoding…" list driven by scripted buttons: the book loaded again in the choice
// at the same place, the choice kept across a restart and undone by "Automatic".

#include "TestSupport.h"

#include "input/Input.h"
#include "reading/BookEncoding.h"
#include "reading/ReaderView.h"
#include "shell/Globals.h"
#include "shell/MainMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace testing_support;

namespace {

// The row of an encoding in the list: "Automatic" is row 0.
int listRow(const std::string& encoding)
{
    const std::vector<std::string>& names = selectableEncodings();
    return static_cast<int>(std::find(names.begin(), names.end(), encoding) - names.begin()) + 1;
}

class BookEncodingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace.loadConfig(shippedConfig());
        document.lines.clear();
        document.drawPos = TextPos();
        document.anchorPos = TextPos();
    }

    std::string path(const std::string& relative) const { return workspace.path() + "/" + relative; }

    int read(const std::string& relative)
    {
        display.CurrentFile = relative;
        input.releaseAll();
        return ReaderView::run(MainMenu::run);
    }

    // Opens the reading menu, its fifth entry ("Encoding…"), and moves from the highlighted row
    // to the given one.
    void chooseInList(int fromRow, int toRow)
    {
        buttons.tap(Action::Navigate);
        for (int i = 0; i < 4; ++i)
            buttons.tap(Action::LineDown);
        buttons.tap(Action::Select);
        for (int row = fromRow; row < toRow; ++row)
            buttons.tap(Action::LineDown);
        for (int row = fromRow; row > toRow; --row)
            buttons.tap(Action::LineUp);
        buttons.tap(Action::Select);
    }

    // Holds the buttons of an action for one poll: the last step of a script that ends the view.
    void press(Action action) { buttons.press(action); }

    std::string line(size_t index) const
    {
        return index < document.lines.size() ? std::string(document.lines[index]) : std::string();
    }

    TempWorkspace workspace;
    ScriptedButtons buttons;
};

// What lies under the book's ".tec" name decides what is read: the names of the list (with or
// without a line end), nothing for anything else, with one line on the error stream for a file
// that is no choice of ours; a pipe does not make the read wait.
TEST_F(BookEncodingTest, StoredChoiceIsReadOnlyFromAFileOfOurs)
{
    workspace.write("other.txt", "KOI8-R\n");
    const struct {
        const char* description;
        std::function<void()> make;
        std::string expected;
        bool reported;
    } cases[] = {
        { "no file", [] {}, "", false },
        { "a name and a line feed", [&] { workspace.write("book.tec", "ISO-8859-15\n"); }, "ISO-8859-15", false },
        { "a name and CR LF", [&] { workspace.write("book.tec", "KOI8-R\r\n"); }, "KOI8-R", false },
        { "a name without a line end", [&] { workspace.write("book.tec", "GB18030"); }, "GB18030", false },
        { "a name not on the list", [&] { workspace.write("book.tec", "EBCDIC-US\n"); }, "", true },
        { "lower case is not the list's name", [&] { workspace.write("book.tec", "koi8-r\n"); }, "", true },
        { "garbage", [&] { workspace.write("book.tec", std::string("\x00\xff\x01", 3)); }, "", true },
        { "a large file", [&] { workspace.write("book.tec", std::string(100000, 'A')); }, "", true },
        { "a symbolic link to a valid choice",
          [&] { ASSERT_EQ(symlink(path("other.txt").c_str(), path("book.tec").c_str()), 0); }, "", true },
        { "a hard link", [&] { ASSERT_EQ(link(path("other.txt").c_str(), path("book.tec").c_str()), 0); }, "", true },
        { "a folder", [&] { workspace.makeFolder("book.tec"); }, "", true },
        { "a pipe", [&] { ASSERT_EQ(mkfifo(path("book.tec").c_str(), 0600), 0); }, "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        unlink(path("book.tec").c_str());
        rmdir(path("book.tec").c_str());
        c.make();
        StderrCapture errors;
        EXPECT_EQ(chosenEncoding(path("book.txt")), c.expected);
        const std::string said = errors.text();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.reported ? 1 : 0) << said;
    }
    EXPECT_EQ(workspace.read("other.txt"), "KOI8-R\n");
}

// A choice is written whole, replaced, and removed again by "Automatic"; nothing that is not a
// file of ours (a link to the user's file, a folder) is ever written or removed, and the store
// says it failed.
TEST_F(BookEncodingTest, ChoiceIsStoredReplacedAndRemoved)
{
    EXPECT_TRUE(storeChosenEncoding(path("book.txt"), "WINDOWS-1251"));
    EXPECT_EQ(workspace.read("book.tec"), "WINDOWS-1251\n");
    EXPECT_TRUE(storeChosenEncoding(path("book.txt"), "ISO-8859-15"));
    EXPECT_EQ(workspace.read("book.tec"), "ISO-8859-15\n");
    EXPECT_TRUE(storeChosenEncoding(path("book.txt"), ""));
    EXPECT_FALSE(workspace.exists("book.tec"));
    EXPECT_TRUE(storeChosenEncoding(path("book.txt"), ""));
    EXPECT_TRUE(workspace.temporaries().empty());

    // A member of an archive keeps its choice beside the archive, named after the member.
    EXPECT_TRUE(storeChosenEncoding(path("tales.zip") + "/story.txt", "KOI8-R"));
    EXPECT_EQ(workspace.read("story.tec"), "KOI8-R\n");

    workspace.write("mine.txt", "the user's own file\n");
    ASSERT_EQ(symlink(path("mine.txt").c_str(), path("linked.tec").c_str()), 0);
    workspace.makeFolder("folder.tec");
    for (const char* book : { "linked.txt", "folder.txt" }) {
        SCOPED_TRACE(book);
        for (const char* encoding : { "KOI8-R", "" }) {
            StderrCapture errors;
            EXPECT_FALSE(storeChosenEncoding(path(book), encoding));
            EXPECT_NE(errors.text(), "");
        }
    }
    EXPECT_EQ(workspace.read("mine.txt"), "the user's own file\n");
    struct stat info;
    EXPECT_EQ(lstat(path("linked.tec").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_TRUE(workspace.exists("folder.tec"));
}

// A short text in ISO-8859-15 is taken for Windows-1252 ("€" comes out as "¤"). Chosen in the
// list, ISO-8859-15 loads the book again with "€"; the choice is kept beside the book and used at
// the next opening, and "Automatic" removes it and brings back the detected reading.
TEST_F(BookEncodingTest, ChosenEncodingReloadsTheBookAndIsKept)
{
    workspace.write("price.txt", "Price: 10 \xA4 the copy\nSecond line\n");
    const std::string detected = "Price: 10 \xC2\xA4 the copy";
    const std::string chosen = "Price: 10 \xE2\x82\xAC the copy";

    buttons.then([&] { EXPECT_EQ(line(0), detected); });
    chooseInList(0, listRow("ISO-8859-15"));
    buttons.then([&] {
        EXPECT_EQ(line(0), chosen);
        EXPECT_EQ(workspace.read("price.tec"), "ISO-8859-15\n");
    });
    press(Action::Exit);
    EXPECT_EQ(read("price.txt"), 999);

    // The next opening reads the choice; the list opens on it, and Exit leaves it as it is.
    buttons.then([&] { EXPECT_EQ(line(0), chosen); });
    buttons.tap(Action::Navigate);
    for (int i = 0; i < 4; ++i)
        buttons.tap(Action::LineDown);
    buttons.tap(Action::Select).then([&] {
        // The list is longer than the screen: the window has followed the highlight down to the
        // choice, so the highlight is seen.
        EXPECT_GT(countCanvasPixelsOtherThan(0, 0, display.canvas->w, display.canvas->h, display.MenuHiBG),
            0);
        EXPECT_LT(countCanvasPixelsOtherThan(0, 0, display.canvas->w, display.canvas->h, display.MenuHiBG),
            display.canvas->w * display.canvas->h - 100);
    });
    buttons.tap(Action::Exit).then([&] { EXPECT_EQ(line(0), chosen); });
    chooseInList(listRow("ISO-8859-15"), 0);
    buttons.then([&] {
        EXPECT_EQ(line(0), detected);
        EXPECT_FALSE(workspace.exists("price.tec"));
    });
    press(Action::Exit);
    EXPECT_EQ(read("price.txt"), 999);
    EXPECT_EQ(buttons.remaining(), 0u);
}

// The page after the change starts with the row that holds the same share of the same line: in
// a long paragraph, the page shown is the one that was.
TEST_F(BookEncodingTest, SamePlaceAfterTheChange)
{
    std::string text = "Title\n";
    for (int i = 0; i < 600; ++i)
        text += "word" + std::to_string(i) + " \xE9t\xE9 ";
    text += "\n";
    for (int i = 0; i < 50; ++i)
        text += "Line " + std::to_string(i) + "\n";
    workspace.write("lines.txt", text);
    TextPos before;
    buttons.tap(Action::PageDown).tap(Action::PageDown).tap(Action::PageDown).then([&] { before = document.anchorPos; });
    chooseInList(0, listRow("WINDOWS-1250"));
    buttons.then([&] {
        EXPECT_EQ(document.anchorPos, before);
        // Inside the paragraph, away from its start.
        EXPECT_EQ(before.line, 1);
        EXPECT_GT(before.offset, 0);
    });
    press(Action::Exit);
    EXPECT_EQ(read("lines.txt"), 999);
    EXPECT_EQ(workspace.read("lines.tec"), "WINDOWS-1250\n");
    EXPECT_EQ(buttons.remaining(), 0u);
}

}
