// The place file: its name beside the document or its archive, the 8 little-endian bytes, damaged
// files, and the cases where storing a place would destroy another file.

#include "Mounts.h"
#include "TestSupport.h"

#include "reading/ReadingPlace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

using namespace testing_support;

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values)
        text += static_cast<char>(value);
    return text;
}

TEST(PlaceFileName, IsFormedFromTheDocumentPath)
{
    struct Case {
        const char* document;
        const char* place;
    };
    const Case cases[] = {
        { "cards/books/story.txt", "cards/books/story.tlb" },
        { "story.txt", "story.tlb" },
        { "/abs/books/story.txt", "/abs/books/story.tlb" },
        { "books/story.old.txt", "books/story.old.tlb" },
        // Members of an archive keep their place beside the archive.
        { "cards/books/tales.zip/story.txt", "cards/books/story.tlb" },
        { "cards/books/Tales.ZIP/story.txt", "cards/books/story.tlb" },
        { "cards/books/tales.zip/part/story.txt", "cards/books/story.tlb" },
        { "/tales.zip/story.txt", "/story.tlb" },
        // A member without an extension: the name is cut at the "." of ".zip".
        { "cards/books/tales.zip/README", "cards/books/tales.tlb" },
        // An archive named without a folder lies in the working folder.
        { "tales.zip/s.txt", "s.tlb" },
        { "tales.zip/part/s.txt", "s.tlb" },
        // A name without any "." gets the extension appended, whatever "." its folders hold:
        // only the document's own name has an extension to replace.
        { "books/README", "books/README.tlb" },
        { "README", "README.tlb" },
        { "my.books/README", "my.books/README.tlb" },
        { "my.books/story.txt", "my.books/story.tlb" },
        { "/media/card.1/old.books/README", "/media/card.1/old.books/README.tlb" },
        { "./README", "./README.tlb" },
        { "../books/README", "../books/README.tlb" },
        { "books.tlb/README", "books.tlb/README.tlb" },
        { "BOOKS.TLB/README", "BOOKS.TLB/README.tlb" },
        { "books/.hidden", "books/.tlb" },
        // A member named like a place file keeps its place: it lies beside the archive and
        // overwrites nothing.
        { "books/tales.zip/old.tlb", "books/old.tlb" },
        { "cards/NOTES.TXT", "cards/NOTES.tlb" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeFileName(c.document), c.place) << c.document;
}

TEST(PlaceFileName, IsEmptyWhereStoringWouldOverwriteAnotherFile)
{
    // File systems of memory cards ignore letter case: a name that differs from the document,
    // its archive or a folder on its path only in case is the same file there.
    const char* const documents[] = {
        "",
        "books/notes.txt.tlb", // listed by the ".txt" filter, and its own place file
        "books/NOTES.TXT.TLB", // its place name NOTES.TXT.tlb is the document on a FAT card
        "books/Notes.Tlb",
        "notes.tlb",
        "a.zip.tlb/README",    // the name formed is a folder on the path, through the archive rule
        "cards/a.zip.TLB/README",
    };
    for (const char* document : documents)
        EXPECT_EQ(placeFileName(document), "") << document;
}

class ReadingPlaceTest : public ::testing::Test {
protected:
    TempWorkspace workspace;
};

TEST_F(ReadingPlaceTest, StoresEightLittleEndianBytesAfterEachPage)
{
    workspace.write("books/story.txt", "text\n");
    ReadingPlace place;
    TextPos position;
    place.open("books/story.txt", position);
    EXPECT_EQ(position, TextPos());
    ASSERT_TRUE(place.isOpen());

    place.store(TextPos { 0x01020304, 0x0A0B0C0D });
    EXPECT_EQ(workspace.read("books/story.tlb"), bytes({ 4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A }));
    place.store(TextPos { 5, 300 });
    EXPECT_EQ(workspace.read("books/story.tlb"), bytes({ 5, 0, 0, 0, 0x2C, 1, 0, 0 }));
    place.close();
    EXPECT_FALSE(place.isOpen());

    TextPos reopened;
    place.open("books/story.txt", reopened);
    EXPECT_EQ(reopened, (TextPos { 5, 300 }));
}

TEST_F(ReadingPlaceTest, OpeningKeepsThePreviousPlaceUntilTheFirstStore)
{
    // A power cut between opening and the first store must not lose the place.
    const std::string stored = bytes({ 7, 0, 0, 0, 9, 0, 0, 0 });
    workspace.write("story.tlb", stored);
    ReadingPlace place;
    TextPos position;
    place.open("story.txt", position);
    EXPECT_EQ(position, (TextPos { 7, 9 }));
    EXPECT_EQ(workspace.read("story.tlb"), stored);
}

TEST_F(ReadingPlaceTest, DamagedPlaceFilesOpenAtASafePlace)
{
    struct Case {
        const char* what;
        std::string content;
        TextPos expected;
    };
    const Case cases[] = {
        { "empty", "", TextPos { 0, 0 } },
        { "three bytes fill only the low bytes of the line", bytes({ 5, 1, 0 }), TextPos { 0x105, 0 } },
        { "six bytes fill the line and part of the offset", bytes({ 2, 0, 0, 0, 7, 1 }), TextPos { 2, 0x107 } },
        { "negative line", bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0 }), TextPos { 0, 3 } },
        { "negative offset", bytes({ 4, 0, 0, 0, 0, 0, 0, 0x80 }), TextPos { 4, 0 } },
        { "both negative", bytes({ 0, 0, 0, 0x80, 0xFE, 0xFF, 0xFF, 0xFF }), TextPos { 0, 0 } },
        { "far after the end stays for the page composition", bytes({ 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0 }),
            TextPos { 0x7FFFFFFF, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        workspace.write("story.tlb", c.content);
        ReadingPlace place;
        TextPos position;
        place.open("story.txt", position);
        EXPECT_EQ(position.line, c.expected.line);
        EXPECT_EQ(position.offset, c.expected.offset);
        // The next store leaves exactly 8 bytes.
        place.store(TextPos { 1, 2 });
        EXPECT_EQ(workspace.read("story.tlb"), bytes({ 1, 0, 0, 0, 2, 0, 0, 0 }));
    }
}

TEST_F(ReadingPlaceTest, ADocumentNamedLikeAPlaceFileIsLeftIntact)
{
    const std::string text = "These notes are a document of their own.\n";
    workspace.write("notes.txt.tlb", text);
    ReadingPlace place;
    TextPos position;
    place.open("notes.txt.tlb", position);
    EXPECT_FALSE(place.isOpen());
    place.store(TextPos { 1, 2 });
    EXPECT_EQ(workspace.read("notes.txt.tlb"), text);
    EXPECT_EQ(position, TextPos());
}

TEST_F(ReadingPlaceTest, AnArchiveWithoutAFolderKeepsItsPlacesInTheWorkingFolder)
{
    writeZip("tales.zip", { { "s.txt", "A tale.\n" } });
    ReadingPlace place;
    TextPos position;
    place.open("tales.zip/s.txt", position);
    ASSERT_TRUE(place.isOpen());
    place.store(TextPos { 2, 0 });
    EXPECT_EQ(workspace.read("s.tlb"), bytes({ 2, 0, 0, 0, 0, 0, 0, 0 }));
}

TEST_F(ReadingPlaceTest, WhatIsNoPlaceFileIsNeitherReadNorWritten)
{
    // Whatever lies under the place file's name and is not a place this program wrote stays as
    // it is, one line on the error stream says why, and the reading starts at the first page.
    // Links are never followed: a link planted beside a book could otherwise send the place
    // bytes into any small file, or into a file of /proc, which reports a size of 0.
    workspace.makeFolder("elsewhere");
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* untouched; // the file whose bytes must stay ("" when none may appear)
        const char* why;
    };
    const Case cases[] = {
        { "a longer file, such as another document",
            [this] { workspace.write("story.tlb", "Another document of more than eight bytes.\n"); }, "story.tlb",
            "it holds more than 8 bytes" },
        { "a link to a small file elsewhere",
            [this] {
                workspace.write("elsewhere/small", "secret");
                ASSERT_EQ(symlink("elsewhere/small", "story.tlb"), 0);
            },
            "elsewhere/small", "it is a symbolic link" },
        { "a link to an empty file, as a file of /proc looks",
            [this] {
                workspace.write("elsewhere/setting", "");
                ASSERT_EQ(symlink("elsewhere/setting", "story.tlb"), 0);
            },
            "elsewhere/setting", "it is a symbolic link" },
        { "a link to nothing yet",
            [] { ASSERT_EQ(symlink("elsewhere/new", "story.tlb"), 0); }, "", "it is a symbolic link" },
        { "a link to the document, shorter than a place",
            [this] {
                workspace.write("story.txt", "Short\n");
                ASSERT_EQ(symlink("story.txt", "story.tlb"), 0);
            },
            "story.txt", "it is a symbolic link" },
        { "a hard link to the document, shorter than a place",
            [this] {
                workspace.write("story.txt", "Short\n");
                ASSERT_EQ(link("story.txt", "story.tlb"), 0);
            },
            "story.txt", "it is the document itself" },
        { "a hard link to a small file of the user's elsewhere",
            [this] {
                workspace.write("elsewhere/secret.cfg", "pin=1234");
                ASSERT_EQ(link("elsewhere/secret.cfg", "story.tlb"), 0);
            },
            "elsewhere/secret.cfg", "it has other names (hard links)" },
        { "a link to the archive of a member",
            [] {
                writeZip("tales.zip", { { "story.txt", "A tale.\n" } });
                ASSERT_EQ(symlink("tales.zip", "story.tlb"), 0);
            },
            "tales.zip", "it is a symbolic link" },
        { "a folder", [this] { workspace.makeFolder("story.tlb"); }, "", "it is no regular file" },
        { "a pipe", [] { ASSERT_EQ(mkfifo("story.tlb", 0600), 0); }, "", "it is no regular file" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : { "story.txt", "tales.zip", "elsewhere/small", "elsewhere/setting", "elsewhere/new",
                 "elsewhere/secret.cfg" })
            unlink(name);
        unlink("story.tlb");
        rmdir("story.tlb");
        workspace.write("story.txt", "The document.\n");
        c.make();
        const std::string untouched = c.untouched;
        const std::string before = untouched.empty() ? "" : workspace.read(untouched);
        const std::string document = untouched == "tales.zip" ? "tales.zip/story.txt" : "story.txt";
        StderrCapture errors;
        ReadingPlace place;
        TextPos position;
        place.open(document, position);
        EXPECT_FALSE(place.isOpen());
        place.store(TextPos { 0x41424344, 0x45464748 });
        place.close();
        EXPECT_EQ(position, TextPos());
        if (!untouched.empty()) {
            EXPECT_EQ(workspace.read(untouched), before);
        }
        EXPECT_FALSE(workspace.exists("elsewhere/new"));
        EXPECT_EQ(errors.text(), std::string("Not keeping the reading place in story.tlb: ") + c.why + "\n");
    }
}

// A document read for the first time gets its place file through a temporary file of a name of
// its own; a file of the user's named like the old temporary (story.tlb.new), or like anything
// else beside the book, is neither opened nor removed.
TEST_F(ReadingPlaceTest, ANewPlaceFileLeavesTheFilesBesideItAsTheyWere)
{
    workspace.write("story.txt", "The document.\n");
    workspace.write("story.tlb.new", "The user's own notes.\n");
    workspace.write("story.txt.tlb.new", "A listed document of its own.\n");
    const std::vector<std::string> before = workspace.list();
    ReadingPlace place;
    TextPos position;
    place.open("story.txt", position);
    ASSERT_TRUE(place.isOpen());
    place.store(TextPos { 6, 1 });
    EXPECT_EQ(workspace.read("story.tlb"), bytes({ 6, 0, 0, 0, 1, 0, 0, 0 }));
    EXPECT_EQ(workspace.read("story.tlb.new"), "The user's own notes.\n");
    EXPECT_EQ(workspace.read("story.txt.tlb.new"), "A listed document of its own.\n");
    std::vector<std::string> expected = before;
    expected.push_back("story.tlb");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(workspace.list(), expected);
}

// A memory card with a real FAT file system, where NOTES.TXT.tlb and NOTES.TXT.TLB are one file.
TEST_F(ReadingPlaceTest, OnAFatCardNoPlaceIsWrittenIntoADocumentOrItsArchive)
{
    Lack lack;
    const std::string cannot = MountedFileSystem::cannotMount(MountedFileSystem::Kind::Fat, &lack);
    if (!cannot.empty())
        LUMORA_SKIP(lack, "no FAT card: " + cannot);
    MountedFileSystem card(MountedFileSystem::Kind::Fat, workspace.path() + "/card", "32");
    ASSERT_TRUE(card.mounted()) << card.error();

    const std::string text = "These notes are a document of their own, listed for their .TXT.\n";
    workspace.write("card/NOTES.TXT.TLB", text);
    workspace.write("card/TINY.TXT.TLB", "tiny\n");
    writeZip(workspace.path() + "/card/a.zip.TLB", { { "README", "An archive named oddly.\n" } });
    writeZip(workspace.path() + "/card/tales.zip", { { "old.tlb", "A member named like a place.\n" } });
    const std::string oddArchive = workspace.read("card/a.zip.TLB");
    const std::string tales = workspace.read("card/tales.zip");
    // The case-folding is real: the place name of the document reaches the document itself.
    ASSERT_EQ(workspace.read("card/NOTES.TXT.tlb"), text);

    for (const char* documentPath : { "card/NOTES.TXT.TLB", "card/TINY.TXT.TLB", "card/a.zip.TLB/README" }) {
        SCOPED_TRACE(documentPath);
        ReadingPlace place;
        TextPos position;
        place.open(documentPath, position);
        EXPECT_FALSE(place.isOpen());
        place.store(TextPos { 0x41424344, 0x45464748 });
        place.close();
        EXPECT_EQ(position, TextPos());
    }
    EXPECT_EQ(workspace.read("card/NOTES.TXT.TLB"), text);
    EXPECT_EQ(workspace.read("card/TINY.TXT.TLB"), "tiny\n");
    EXPECT_EQ(workspace.read("card/a.zip.TLB"), oddArchive);

    // A member named like a place keeps its place beside its archive.
    {
        ReadingPlace place;
        TextPos position;
        place.open("card/tales.zip/old.tlb", position);
        EXPECT_TRUE(place.isOpen());
        place.store(TextPos { 3, 0 });
    }
    EXPECT_EQ(workspace.read("card/old.tlb"), bytes({ 3, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(workspace.read("card/tales.zip"), tales);

    // An ordinary document finds its place under any letter case, as written by another reader.
    workspace.write("card/Story.txt", "A story.\n");
    workspace.write("card/STORY.TLB", bytes({ 7, 0, 0, 0, 2, 0, 0, 0 }));
    {
        ReadingPlace place;
        TextPos position;
        place.open("card/Story.txt", position);
        EXPECT_EQ(position, (TextPos { 7, 2 }));
        place.store(TextPos { 9, 0 });
    }
    EXPECT_EQ(workspace.read("card/story.tlb"), bytes({ 9, 0, 0, 0, 0, 0, 0, 0 }));
}

}
