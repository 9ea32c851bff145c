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

}
