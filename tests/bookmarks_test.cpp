// Bookmarks: the list kept in book order and its stored form, the names taken from a page, the
// file beside the book and what is refused under its name, and the list screen reached through
// the reading menu, driven by scripted buttons over real documents.

#include "TestSupport.h"

#include "input/Input.h"
#include "reading/BookmarkFile.h"
#include "reading/BookmarkList.h"
#include "reading/ReaderView.h"
#include "shell/Globals.h"
#include "shell/MainMenu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace testing_support;

namespace {

BookmarkList listOf(const std::vector<Bookmark>& bookmarks)
{
    BookmarkList list;
    for (const Bookmark& bookmark : bookmarks)
        list.add(bookmark);
    return list;
}

// Adding keeps book order whatever the order of the adds, keeps one bookmark per page top (the
// first name stays), and refuses a bookmark beyond the limit while a known top is still "kept".
TEST(BookmarkListTest, AddsInBookOrderOncePerTopUpToTheLimit)
{
    BookmarkList list;
    const struct {
        Bookmark bookmark;
        BookmarkAdded result;
    } adds[] = {
        { { { 36, 0 }, "c" }, BookmarkAdded::Added },
        { { { 2, 17 }, "b" }, BookmarkAdded::Added },
        { { { 2, 0 }, "a" }, BookmarkAdded::Added },
        { { { 36, 0 }, "other name" }, BookmarkAdded::AlreadyKept },
        { { { 400, 3 }, "d" }, BookmarkAdded::Added },
        { { { 2, 17 }, "b" }, BookmarkAdded::AlreadyKept },
    };
    for (const auto& add : adds)
        EXPECT_EQ(list.add(add.bookmark), add.result) << add.bookmark.name;
    EXPECT_EQ(list.text(), "2 0 a\n2 17 b\n36 0 c\n400 3 d\n");

    list.remove(1);
    list.remove(9);
    EXPECT_EQ(list.text(), "2 0 a\n36 0 c\n400 3 d\n");

    BookmarkList full;
    for (size_t i = 0; i < BookmarkList::MaxCount; ++i)
        ASSERT_EQ(full.add({ { static_cast<int32_t>(2 * i + 1), 0 }, "x" }), BookmarkAdded::Added);
    EXPECT_EQ(full.add({ { 0, 0 }, "before all" }), BookmarkAdded::ListFull);
    EXPECT_EQ(full.add({ { 1, 0 }, "kept" }), BookmarkAdded::AlreadyKept);
    EXPECT_EQ(full.size(), BookmarkList::MaxCount);
    // A full list stored reads back whole, within the file's size bound.
    EXPECT_LE(full.text().size(), BookmarkList::MaxFileBytes);
    ASSERT_TRUE(BookmarkList::fromText(full.text()));
    EXPECT_EQ(BookmarkList::fromText(full.text())->entries(), full.entries());
}

// The stored form reads back as the list it was written from; anything else gives no list.
TEST(BookmarkListTest, StoredFormsReadBackAndDamagedOnesGiveNoList)
{
    const std::string longestName = std::string(BookmarkList::MaxNameBytes - 4, 'x') + "\xF0\x9F\x93\x96";
    const std::vector<Bookmark> kept[] = {
        {},
        { { { 0, 0 }, "" } },
        { { { 0, 0 }, "It was the best of times" }, { { 0, 5 }, "Глава 5 · 第十二章" },
            { { 2147483647, 2147483647 }, longestName } },
    };
    for (const auto& bookmarks : kept) {
        const BookmarkList list = listOf(bookmarks);
        const std::optional<BookmarkList> read = BookmarkList::fromText(list.text());
        ASSERT_TRUE(read) << list.text();
        EXPECT_EQ(read->entries(), bookmarks);
    }
    EXPECT_EQ(listOf(kept[2]).text(),
        "0 0 It was the best of times\n0 5 Глава 5 · 第十二章\n2147483647 2147483647 " + longestName + "\n");

    const struct {
        const char* what;
        std::string text;
    } damaged[] = {
        { "no line feed at the end", "1 0 a" },
        { "no offset", "1 a\n" },
        { "no name field", "1 0\n" },
        { "a sign", "-1 0 a\n" },
        { "a plus", "+1 0 a\n" },
        { "a leading zero", "01 0 a\n" },
        { "beyond 32 bits", "2147483648 0 a\n" },
        { "far beyond 32 bits", "99999999999999999999999 0 a\n" },
        { "two spaces", "1  0 a\n" },
        { "a tab", "1\t0 a\n" },
        { "a CR", "1 0 a\r\n" },
        { "a control character in the name", "1 0 a\x01z\n" },
        { "a C1 control in the name", "1 0 a\xC2\x85z\n" },
        { "invalid UTF-8", "1 0 a\xFF\n" },
        { "a name too long", "1 0 " + std::string(BookmarkList::MaxNameBytes + 1, 'x') + "\n" },
        { "out of order", "5 0 a\n4 0 b\n" },
        { "twice the same top", "5 3 a\n5 3 b\n" },
        { "an empty line", "1 0 a\n\n" },
        { "a NUL byte", std::string("1 0 a\0b\n", 8) },
        { "binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) },
    };
    for (const auto& d : damaged)
        EXPECT_FALSE(BookmarkList::fromText(d.text)) << d.what;

    std::string tooMany;
    for (size_t i = 0; i <= BookmarkList::MaxCount; ++i)
        tooMany += std::to_string(i) + " 0 x\n";
    EXPECT_FALSE(BookmarkList::fromText(tooMany));
}

// A bookmark's name is the first words from the page top on: blanks and line ends made single
// spaces, control characters and invalid bytes left out, cut after a whole word (or inside a
// word that fills the name) with "…", at most 40 characters in all.
TEST(BookmarkListTest, NamesAreTheFirstWordsOfThePage)
{
    DocumentLines lines;
    lines = std::vector<std::string> {
        "It was the best of times, it was the worst of times, it was the age of wisdom",
        "Short line.",
        "\tNext\x01 line\x7F with  controls\r",
        "",
        "Глава пятая, в которой ничего не происходит вовсе",
        std::string(60, 'w'),
        "\xFF\xFEOdd\xC3 bytes",
        "   ",
    };
    const struct {
        TextPos top;
        std::string name;
    } cases[] = {
        { { 0, 0 }, "It was the best of times, it was the…" },
        { { 0, 53 }, "it was the age of wisdom Short line.…" },
        { { 1, 0 }, "Short line. Next line with controls…" },
        { { 2, 5 }, "line with controls Глава пятая, в…" },
        { { 1, 6 }, "line. Next line with controls Глава…" },
        { { 2, 0 }, "Next line with controls Глава пятая, в…" },
        { { 4, 0 }, "Глава пятая, в которой ничего не…" },
        { { 5, 0 }, std::string(39, 'w') + "…" },
        { { 6, 0 }, "Odd bytes" },
        { { 7, 0 }, "" },
        { { 8, 0 }, "" },
        { { 500, 0 }, "" },
        { { 1, 12 }, "Next line with controls Глава пятая, в…" },
        { { -4, -2 }, "It was the best of times, it was the…" },
    };
    for (const auto& c : cases) {
        const std::string name = bookmarkName(lines, c.top);
        EXPECT_EQ(name, c.name) << c.top.line << "," << c.top.offset;
        // Every name can be stored as it is.
        BookmarkList list;
        list.add({ TextPos { 0, 0 }, name });
        EXPECT_TRUE(BookmarkList::fromText(list.text())) << name;
    }

    // Words far beyond the page top, after a long run of blank and empty lines, are not looked
    // for: the name of a blank page is empty, however long the book.
    std::vector<std::string> blank(20000, "");
    blank[10] = std::string(4000, ' ');
    blank.push_back("late words");
    DocumentLines blankLines;
    blankLines = blank;
    EXPECT_EQ(bookmarkName(blankLines, TextPos { 0, 0 }), "");
    EXPECT_EQ(bookmarkName(blankLines, TextPos { 19990, 0 }), "late words");
}

class BookmarkFileTest : public ::testing::Test {
protected:
    void SetUp() override { workspace.loadConfig(shippedConfig()); }

    TempWorkspace workspace;
};

// The list is kept in "<book>.tbm" beside the book (beside the archive for a member), read back
// as stored, replaced whole without leaving temporary files, and removed when it is empty.
TEST_F(BookmarkFileTest, KeptBesideTheBookAndRemovedWhenEmpty)
{
    workspace.write("books/story.txt", "text\n");
    EXPECT_EQ(bookmarkFileName("books/story.txt"), "books/story.tbm");
    EXPECT_EQ(bookmarkFileName("books/tales.zip/tale.txt"), "books/tale.tbm");
    EXPECT_EQ(bookmarkFileName("books/NOTES.TBM"), "");

    ASSERT_TRUE(loadBookmarks("books/story.txt"));
    EXPECT_TRUE(loadBookmarks("books/story.txt")->empty());
    EXPECT_FALSE(workspace.exists("books/story.tbm"));

    EXPECT_TRUE(keepBookmark("books/story.txt", { { 9, 4 }, "later" }));
    EXPECT_TRUE(keepBookmark("books/story.txt", { { 3, 0 }, "sooner" }));
    EXPECT_FALSE(keepBookmark("books/story.txt", { { 3, 0 }, "again" }));
    EXPECT_EQ(workspace.read("books/story.tbm"), "3 0 sooner\n9 4 later\n");
    EXPECT_TRUE(workspace.temporaries("books").empty());

    std::optional<BookmarkList> list = loadBookmarks("books/story.txt");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->text(), "3 0 sooner\n9 4 later\n");
    list->remove(0);
    list->remove(0);
    EXPECT_TRUE(storeBookmarks("books/story.txt", *list));
    EXPECT_FALSE(workspace.exists("books/story.tbm"));
    // Nothing to remove is no failure either.
    EXPECT_TRUE(storeBookmarks("books/story.txt", *list));

    // A full list takes no more, and says so in one line.
    BookmarkList full;
    for (size_t i = 0; i < BookmarkList::MaxCount; ++i)
        full.add({ { static_cast<int32_t>(i), 0 }, "x" });
    ASSERT_TRUE(storeBookmarks("books/story.txt", full));
    StderrCapture errors;
    EXPECT_FALSE(keepBookmark("books/story.txt", { { 1000, 0 }, "one more" }));
    const std::string said = errors.text();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("books/story.tbm"), std::string::npos) << said;
    EXPECT_EQ(workspace.read("books/story.tbm"), full.text());
}

// Whatever lies under the name and is no list of bookmarks is neither read nor written: one line
// on the error stream names the file, adding a bookmark changes nothing, and what a link points
// to or another name of the file holds stays as it was. Nothing waits on a pipe.
TEST_F(BookmarkFileTest, WhatIsNoBookmarkFileIsNeitherReadNorWritten)
{
    const std::string secret = "9 9 the user's own file\n";
    const struct {
        const char* what;
        std::function<void()> plant;
        const char* kept;  // a file that must keep its content, or null
        std::string keptText;
    } cases[] = {
        { "a symbolic link to a list", [&] { workspace.write("secret.txt", secret); symlink("secret.txt", "book.tbm"); },
            "secret.txt", secret },
        { "a symbolic link to nothing yet", [] { symlink("made-by-link", "book.tbm"); }, nullptr, "" },
        { "a symbolic link to /proc", [] { symlink("/proc/sys/kernel/hostname", "book.tbm"); }, nullptr, "" },
        { "a hard link to a list", [&] { workspace.write("secret.txt", secret); link("secret.txt", "book.tbm"); },
            "secret.txt", secret },
        { "a folder", [&] { workspace.makeFolder("book.tbm"); }, nullptr, "" },
        { "a pipe", [] { mkfifo("book.tbm", 0644); }, nullptr, "" },
        { "garbage", [&] { workspace.write("book.tbm", "\x89PNG\r\n\x1a\n garbage"); }, "book.tbm",
            "\x89PNG\r\n\x1a\n garbage" },
        { "a damaged list", [&] { workspace.write("book.tbm", "3 0 a\n2 0 b\n"); }, "book.tbm", "3 0 a\n2 0 b\n" },
        { "a huge file", [&] { workspace.write("book.tbm", std::string(BookmarkList::MaxFileBytes + 1, '1')); },
            nullptr, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        workspace.write("book.txt", "Some text to mark.\n");
        c.plant();
        {
            StderrCapture errors;
            EXPECT_FALSE(loadBookmarks("book.txt"));
            const std::string said = errors.text();
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_NE(said.find("book.tbm"), std::string::npos) << said;
        }
        {
            StderrCapture errors;
            EXPECT_FALSE(keepBookmark("book.txt", { { 0, 0 }, "Some text to mark." }));
            const std::string said = errors.text();
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
        if (c.kept) {
            EXPECT_EQ(workspace.read(c.kept), c.keptText);
        }
        EXPECT_FALSE(workspace.exists("made-by-link"));
        struct stat info;
        ASSERT_EQ(lstat("book.tbm", &info), 0);
        EXPECT_TRUE(workspace.temporaries().empty());
        std::system("rm -rf book.tbm secret.txt");
    }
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

std::vector<Uint32> regionPixels(int x, int y, int w, int h)
{
    SDL_Surface* canvas = display.canvas;
    std::vector<Uint32> pixels;
    SDL_LockSurface(canvas);
    for (int row = y; row < y + h; ++row) {
        const Uint32* line = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(canvas->pixels) + row * canvas->pitch);
        pixels.insert(pixels.end(), line + x, line + x + w);
    }
    SDL_UnlockSurface(canvas);
    return pixels;
}

class BookmarkScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace.loadConfig(shippedConfig());
        document.lines.clear();
        document.drawPos = TextPos();
        document.anchorPos = TextPos();
        workspace.write("list.txt", listDocument(100));
    }

    int read(const std::string& path)
    {
        display.CurrentFile = path;
        input.releaseAll();
        return ReaderView::run(MainMenu::run);
    }

    // The reading menu's entries: "Bookmarks" is the third, "Add bookmark" the fourth.
    ScriptedButtons& addBookmark() { return buttons.tap(Action::Navigate).tap(Action::LineDown).tap(Action::LineDown).tap(Action::LineDown).tap(Action::Select); }
    ScriptedButtons& openBookmarks() { return buttons.tap(Action::Navigate).tap(Action::LineDown).tap(Action::LineDown).tap(Action::Select); }

    // Holds Exit for one poll: the last step of a script that ends the view.
    void pressExit()
    {
        buttons.hold({ input.binding(Action::Exit).pairs[0].first });
    }

    TextPos storedTop() { return workspace.storedTop("list.tlb"); }

    // Whether the list's row shows the text, on the highlight or not: the row as drawn against
    // the text drawn there again on its own background. (The frame's rounded corners at the left
    // are left out.)
    void expectRow(int row, const std::string& text, bool highlighted)
    {
        const int Hm = display.menuLineHeight;
        const int W = display.logicalWidth;
        const int y = row * Hm + Hm + 10;
        const std::vector<Uint32> shown = regionPixels(8, y, W - 16, Hm);
        display.fillRect(4, y, W - 10, Hm, highlighted ? display.MenuHiBG : display.MainBG);
        display.drawTextClipped(6, y, W - 12, Hm, text, display.menuFont);
        EXPECT_EQ(shown, regionPixels(8, y, W - 16, Hm)) << "row " << row << ": " << text;
    }

    TempWorkspace workspace;
    ScriptedButtons buttons;
};

// Two bookmarks added out of book order (and one twice) are listed in book order with their per
// cent, the first highlighted; Select goes to the highlighted one's page and stores its place;
// the A-Key asks before removing one ("No" and Exit keep it, "Yes" removes it at once); Exit from
// the list shows the same page. Opened again, the book keeps its bookmarks; removing the last one
// removes the file and the list says there are none.
TEST_F(BookmarkScreenTest, AddListGoRemoveAndKeepAcrossARestart)
{
    // A page up from line 36 shows the page whose top is the place after line 18 (18, 21), the
    // start of line 19, where its bookmark is kept.
    const std::string name19 = "Line 019 of the list Line 020 of the…";
    const std::string name36 = "Line 036 of the list Line 037 of the…";
    std::vector<Uint32> page19, page36, before;
    buttons.tap(Action::PageDown).tap(Action::PageDown).then([&] { page36 = canvasCopy(); });
    addBookmark().then([&] {
        EXPECT_EQ(canvasCopy(), page36);
        EXPECT_EQ(workspace.read("list.tbm"), "36 0 " + name36 + "\n");
    });
    buttons.tap(Action::PageUp).then([&] {
        page19 = canvasCopy();
        EXPECT_EQ(storedTop(), (TextPos { 18, 21 }));
    });
    addBookmark();
    addBookmark().then([&] {
        EXPECT_EQ(canvasCopy(), page19);
        EXPECT_EQ(storedTop(), (TextPos { 18, 21 }));
        EXPECT_EQ(workspace.read("list.tbm"), "19 0 " + name19 + "\n36 0 " + name36 + "\n");
    });
    buttons.tap(Action::PageUp).then([&] { before = canvasCopy(); });
    openBookmarks().then([&] {
        expectRow(0, "19 %  " + name19, true);
        expectRow(1, "36 %  " + name36, false);
    });
    buttons.tap(Action::LineDown).then([&] { expectRow(1, "36 %  " + name36, true); });
    buttons.tap(Action::Select).then([&] {
        EXPECT_EQ(canvasCopy(), page36);
        EXPECT_EQ(storedTop(), (TextPos { 36, 0 }));
    });

    // The question, answered "No", then left with Exit: both keep the bookmark.
    const std::string both = "19 0 " + name19 + "\n36 0 " + name36 + "\n";
    openBookmarks().tap(Action::Navigate).tap(Action::Select).then([&] {
        EXPECT_EQ(workspace.read("list.tbm"), both);
        expectRow(0, "19 %  " + name19, true);
    });
    buttons.tap(Action::Navigate).tap(Action::Exit).then([&] { EXPECT_EQ(workspace.read("list.tbm"), both); });
    buttons.tap(Action::Navigate).tap(Action::LineDown).tap(Action::Select).then([&] {
        EXPECT_EQ(workspace.read("list.tbm"), "36 0 " + name36 + "\n");
        expectRow(0, "36 %  " + name36, true);
    });
    buttons.tap(Action::Exit).then([&] {
        EXPECT_EQ(canvasCopy(), page36);
        EXPECT_EQ(storedTop(), (TextPos { 36, 0 }));
    });
    pressExit();
    read("list.txt");
    ASSERT_EQ(buttons.remaining(), 0u);

    // Opened again at its place; two pages up, then the bookmark.
    buttons.then([&] { EXPECT_EQ(canvasCopy(), page36); });
    buttons.tap(Action::PageUp).tap(Action::PageUp).then([&] { EXPECT_EQ(storedTop(), (TextPos { 0, 21 })); });
    openBookmarks().tap(Action::Select).then([&] {
        EXPECT_EQ(canvasCopy(), page36);
        EXPECT_EQ(storedTop(), (TextPos { 36, 0 }));
    });
    openBookmarks().tap(Action::Navigate).tap(Action::LineDown).tap(Action::Select).then([&] {
        EXPECT_FALSE(workspace.exists("list.tbm"));
        expectRow(0, display.labels[NoBookmarksLabel], false);
    });
    // The A-Key in an empty list asks nothing; Select leaves it for the same page.
    buttons.tap(Action::Navigate).then([&] { expectRow(0, display.labels[NoBookmarksLabel], false); });
    buttons.tap(Action::Select).then([&] { EXPECT_EQ(canvasCopy(), page36); });
    pressExit();
    read("list.txt");
    EXPECT_EQ(buttons.remaining(), 0u);
    EXPECT_TRUE(workspace.temporaries().empty());
}

// A page drawn backward (a row up) is marked by its top, the place the view stores for it: here
// the place after line 35, (35, 21), kept as the start of line 36. Going to the bookmark shows
// the same text.
TEST_F(BookmarkScreenTest, APageDrawnBackwardIsMarkedByItsTop)
{
    // The page's text, without the progress bar, which tells where the drawing started.
    std::vector<Uint32> page, pageText;
    buttons.tap(Action::PageDown).tap(Action::PageDown).tap(Action::LineUp).then([&] {
        page = canvasCopy();
        pageText = regionPixels(0, 0, display.logicalWidth - 2, display.logicalHeight);
        EXPECT_EQ(storedTop(), (TextPos { 35, 21 }));
    });
    addBookmark().then([&] {
        EXPECT_EQ(canvasCopy(), page);
        EXPECT_EQ(workspace.read("list.tbm"), "36 0 Line 036 of the list Line 037 of the…\n");
    });
    buttons.tap(Action::PageUp).tap(Action::PageUp);
    openBookmarks().tap(Action::Select).then([&] {
        EXPECT_EQ(storedTop(), (TextPos { 36, 0 }));
        EXPECT_EQ(regionPixels(0, 0, display.logicalWidth - 2, display.logicalHeight), pageText);
    });
    pressExit();
    read("list.txt");
    EXPECT_EQ(buttons.remaining(), 0u);
}

}
