// The folder and archive listings: which entries appear, in which order, with which folder flags.
// Real folders in a temporary working folder and real archives written with minizip.

#include "TestSupport.h"

#include "browser/FileBrowser.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>

using namespace testing_support;

namespace {

// A listing as "name" for plain entries and "[name]" for entries that open as a further level.
std::vector<std::string> shown(const FileBrowser& browser)
{
    // The two vectors run in parallel: flag i belongs to name i. The sizes must match because the
    // loop below reads both with one index.
    EXPECT_EQ(browser.names.size(), browser.isFolder.size());
    std::vector<std::string> entries;
    for (size_t i = 0; i < browser.names.size(); ++i)
        entries.push_back(browser.isFolder[i] ? "[" + browser.names[i] + "]" : browser.names[i]);
    return entries;
}

using Names = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so no test sees another's files. The
// listings are given relative paths such as "lib", which reach the workspace's files only while it
// is the current folder.
class FileBrowserTest : public ::testing::Test {
protected:
    FileBrowser documentBrowser()
    {
        FileBrowser browser(display);
        browser.addFilter(".txt");
        browser.addFilter(".zip");
        return browser;
    }
    TempWorkspace workspace;
};

TEST_F(FileBrowserTest, DocumentModeSortsFoldersAndArchivesBeforeFilesByBytes)
{
    // Every file holds just "x", so Books.ZIP can earn its folder flag only by its name. The mixed
    // letter case shows that lower-case filters match either case in a folder; picture.png matches
    // neither filter and has to be missing.
    for (const char* file : { "Notes.TXT", "a.txt", "B.txt", "Books.ZIP", "picture.png" })
        workspace.write(std::string("lib/") + file, "x");
    workspace.makeFolder("lib/sub");
    FileBrowser browser = documentBrowser();
    browser.listEntries("lib", FileBrowser::InArchive::No);
    EXPECT_EQ(shown(browser), (Names { "[.]", "[..]", "[Books.ZIP]", "[sub]", "B.txt", "Notes.TXT", "a.txt" }));
    EXPECT_EQ(browser.entryCount(), 7);
    // The stored name carries no brackets; those are added by shown(). Index 2 is the first entry
    // after "." and "..".
    EXPECT_EQ(browser.entryName(2), "Books.ZIP");
}

// Each case: the files and folders of a folder and the listing expected in document mode.
TEST_F(FileBrowserTest, DocumentModeMatchingTable)
{
    struct Case {
        const char* what;
        Names files;
        Names folders;
        bool offerNone;
        Names expected;
    };
    // Worked through: a.zip.zip holds ".zip" twice but gives one entry, and c.zip.txt holds both
    // filters yet stays a plain file, while both.txt.zip opens as a level. "(" is byte 0x28 and
    // "." is 0x2E, so a pure byte sort would put "(old)" first. The accented name starts with byte
    // 0xC3, which comes last only if bytes compare as unsigned.
    const Case cases[] = {
        { "a filter matches anywhere in the name, once however often it matches",
            { "readme.txt.bak", "c.zip.txt", "both.txt.zip", "a.zip.zip", "b.ZIP", "notes.md" }, {}, false,
            { "[.]", "[..]", "[a.zip.zip]", "[b.ZIP]", "[both.txt.zip]", "c.zip.txt", "readme.txt.bak" } },
        { "a folder whose name holds a filter is listed as a file", { "z.txt" }, { "old.txt", "plain" }, false,
            { "[.]", "[..]", "[plain]", "old.txt", "z.txt" } },
        { "\".\" stays first although \"(old)\" sorts before it by bytes", {}, { "(old)", "Zed", "abc" }, false,
            { "[.]", "[(old)]", "[..]", "[Zed]", "[abc]" } },
        { "digits before upper case before lower case, bytes above 127 last",
            { "\xc3\xa9t\xc3\xa9.txt", "b.txt", "B.txt", "1.txt", "ab.txt", "a.txt" }, {}, false,
            { "[.]", "[..]", "1.txt", "B.txt", "a.txt", "ab.txt", "b.txt", "\xc3\xa9t\xc3\xa9.txt" } },
        { "\"<None>\" ends the listing when offered", { "a.txt" }, { "sub" }, true,
            { "[.]", "[..]", "[sub]", "a.txt", "<None>" } },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one workspace, so each gets a folder of its own (case0, case1 and so
        // on); otherwise the files of earlier cases would turn up in later listings.
        const std::string folder = "case" + std::to_string(n++);
        workspace.makeFolder(folder);
        for (const std::string& file : c.files)
            workspace.write(folder + "/" + file, "x");
        for (const std::string& sub : c.folders)
            workspace.makeFolder(folder + "/" + sub);
        FileBrowser browser = documentBrowser();
        // Set before the call, because "<None>" is added while the listing is built.
        browser.offerNone = c.offerNone;
        browser.listEntries(folder, FileBrowser::InArchive::No);
        EXPECT_EQ(shown(browser), c.expected);
    }
}

TEST_F(FileBrowserTest, FiltersAreLowerCasedAndNamesShownAsStored)
{
    workspace.write("lib/Story.TXT", "x");
    workspace.write("lib/other.doc", "x");
    FileBrowser browser(display);
    browser.addFilter(".TXT");
    EXPECT_EQ(browser.filters, (Names { ".txt" }));
    browser.listEntries("lib", FileBrowser::InArchive::No);
    EXPECT_EQ(shown(browser), (Names { "[.]", "[..]", "Story.TXT" }));
}

// One browser is reused on purpose: a.txt, or a second pair of "." and "..", would show that
// entries of the first listing had survived.
TEST_F(FileBrowserTest, EveryListingStartsAfresh)
{
    workspace.write("one/a.txt", "x");
    workspace.write("two/b.txt", "x");
    FileBrowser browser = documentBrowser();
    browser.listEntries("one", FileBrowser::InArchive::No);
    browser.listEntries("two", FileBrowser::InArchive::No);
    EXPECT_EQ(shown(browser), (Names { "[.]", "[..]", "b.txt" }));
}

// In a folder listing "." and ".." come from reading the folder, so they are missing here too.
// offerNone stays true for the last two calls, yet "<None>" does not appear: it belongs to
// listEntries alone, as "<Select>" does to listFolders and the plain "." to listFiles.
TEST_F(FileBrowserTest, AFolderThatCannotBeOpenedGivesOnlyWhatTheListingAddsItself)
{
    FileBrowser browser = documentBrowser();
    browser.listEntries("no-such-folder", FileBrowser::InArchive::No);
    EXPECT_EQ(browser.entryCount(), 0);
    browser.offerNone = true;
    browser.listEntries("no-such-folder", FileBrowser::InArchive::No);
    EXPECT_EQ(shown(browser), (Names { "<None>" }));
    browser.listFolders("no-such-folder");
    EXPECT_EQ(shown(browser), (Names { "<Select>" }));
    browser.listFiles("no-such-folder");
    EXPECT_EQ(shown(browser), (Names { "." }));
}

// Unlike in a folder, ".TXT" does not match ".txt" here, and a name holding ".zip" is dropped even
// when it ends in ".txt". Members keep their path, as in part1/ch2.txt, instead of opening a level
// for part1. "(pre).txt" still follows "[.]" and "[..]".
TEST_F(FileBrowserTest, ArchiveMembersAreListedFlatAndMatchedAsStored)
{
    writeZip(workspace.path() + "/tales.zip", {
        { "part1/", "" },
        { "part1/ch2.txt", "two" },
        { "ch1.txt", "one" },
        { "Chapter1.TXT", "upper case is not matched" },
        { "a.zip.txt", "never listed" },
        { "inner.zip", "never listed" },
        { "cover.png", "no filter" },
        { "(pre).txt", "sorts before the full stop" },
    });
    FileBrowser browser = documentBrowser();
    browser.listEntries("tales.zip", FileBrowser::InArchive::Yes);
    EXPECT_EQ(shown(browser), (Names { "[.]", "[..]", "(pre).txt", "ch1.txt", "part1/ch2.txt" }));

    browser.offerNone = true;
    browser.listEntries("tales.zip", FileBrowser::InArchive::Yes);
    EXPECT_EQ(browser.names.back(), "<None>");
    EXPECT_EQ(browser.isFolder.back(), 0);
}

// Covers both failures, a file that is no archive and a file that does not exist. Neither gets the
// "[.]" and "[..]" that an opened archive shows.
TEST_F(FileBrowserTest, AnArchiveThatCannotBeOpenedGivesAnEmptyListing)
{
    workspace.write("broken.zip", "this is not an archive");
    for (const char* archive : { "broken.zip", "missing.zip" }) {
        SCOPED_TRACE(archive);
        FileBrowser browser = documentBrowser();
        browser.listEntries(archive, FileBrowser::InArchive::Yes);
        EXPECT_EQ(browser.entryCount(), 0);
        browser.offerNone = true;
        browser.listEntries(archive, FileBrowser::InArchive::Yes);
        EXPECT_EQ(shown(browser), (Names { "<None>" }));
    }
}

// A member name longer than the name buffer is cut to 255 bytes and never read past the buffer.
TEST_F(FileBrowserTest, LongArchiveMemberNamesAreCutTo255Bytes)
{
    // 6 + 300 = 306 bytes. The ".txt" stands near the front so that the name still matches its
    // filter after the cut.
    const std::string longName = "ch.txt" + std::string(300, 'a');
    // The filter sits in the last four bytes (251 + 4), so losing even one byte would leave ".tx"
    // and drop the entry.
    const std::string exactName = std::string(251, 'b') + ".txt"; // 255 bytes: kept whole
    writeZip(workspace.path() + "/long.zip", { { longName, "x" }, { exactName, "y" } });
    FileBrowser browser = documentBrowser();
    browser.listEntries("long.zip", FileBrowser::InArchive::Yes);
    // Stops the test here on a wrong count, since entries 2 and 3 are read next. The "b" name
    // sorts before the "ch" name.
    ASSERT_EQ(browser.entryCount(), 4);
    EXPECT_EQ(browser.entryName(2), exactName);
    EXPECT_EQ(browser.entryName(3), longName.substr(0, 255));
}

TEST_F(FileBrowserTest, FolderListingKeepsTheSystemOrderWithTheFullStopFirst)
{
    for (const char* sub : { "zeta", "(old)", "alpha", "mid" })
        workspace.makeFolder(std::string("root/") + sub);
    workspace.write("root/file.txt", "x");

    // The order in which the system delivers the folders.
    Names delivered;
    // The order readdir gives depends on the file system, so the expected order is read from the
    // same folder instead of being written down.
    DIR* folder = opendir("root");
    ASSERT_NE(folder, nullptr);
    while (const dirent* entry = readdir(folder))
        if (std::string(entry->d_name) != "file.txt")
            delivered.push_back(entry->d_name);
    closedir(folder);
    auto dot = std::find(delivered.begin(), delivered.end(), ".");
    // Moves "." to the front and keeps the rest in order: zeta, "..", ".", mid becomes ".", zeta,
    // "..", mid. Swapping with the first entry would misplace zeta.
    std::rotate(delivered.begin(), dot, dot + 1);

    FileBrowser browser = documentBrowser();
    browser.listFolders("root");
    Names expected;
    for (const std::string& name : delivered)
        expected.push_back("[" + name + "]");
    expected.push_back("<Select>");
    EXPECT_EQ(shown(browser), expected);
}

TEST_F(FileBrowserTest, FileListingSortsMatchesAfterTheFullStopWithoutStatusQueries)
{
    for (const char* file : { "b.mp3", "(intro).mp3", "A.MP3", "notes.txt" })
        workspace.write(std::string("music/") + file, "x");
    // A folder with a matching name: it is expected without brackets, because this listing goes by
    // the name and does not ask what the entry is.
    workspace.makeFolder("music/folder.mp3");
    FileBrowser browser(display);
    browser.addFilter(".mp3");
    browser.listFiles("music");
    EXPECT_EQ(shown(browser), (Names { ".", "(intro).mp3", "A.MP3", "b.mp3", "folder.mp3" }));
}

}
