// Bad input of every kind the memory card may hold: damaged and hostile archives, binary and
// oddly shaped texts, missing and damaged resources, hand-mangled settings and odd file names.
// Lumora neither crashes nor hangs on any of them, and it keeps its places and settings valid.
// Also the regressions for faults the fuzz targets found.

#include "Mounts.h"
#include "TestSupport.h"

#include "browser/FileBrowser.h"
#include "editor/SettingsEditor.h"
#include "platform/RegularFile.h"
#include "reading/DocumentLoading.h"
#include "reading/PageComposition.h"
#include "reading/ReaderView.h"
#include "reading/ReadingPlace.h"
#include "shell/DocumentSelection.h"
#include "shell/Globals.h"
#include "shell/MainMenu.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <cstdint>
#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {

using Lines = std::vector<std::string>;

class RobustnessTest : public ::testing::Test {
protected:
    void SetUp() override { workspace.loadConfig(shippedConfig()); }

    Lines listArchive(const std::string& path)
    {
        FileBrowser browser(display);
        browser.addFilter(".txt");
        browser.listEntries(path, FileBrowser::InArchive::Yes);
        return browser.names;
    }

    // Pages forward through the whole loaded document as PageDown does, then back to the start
    // as PageUp does. Every page must move on, so that the walk ends. Returns the pages forward.
    int pageThrough()
    {
        const int32_t n = static_cast<int32_t>(document.lines.size());
        document.drawPos = TextPos();
        int pages = 0;
        TextPos top;
        for (;;) {
            document.anchorPos = document.drawPos;
            EXPECT_TRUE(drawPageForward(Shift::No));
            ++pages;
            top = document.anchorPos;
            const TextPos end = document.drawPos;
            if (end.line >= n || pages > 20000)
                break;
            EXPECT_TRUE(end.line > top.line || (end.line == top.line && end.offset > top.offset))
                << "page " << pages << " does not move on: top (" << top.line << ", " << top.offset << "), end ("
                << end.line << ", " << end.offset << ")";
            if (HasFailure())
                return pages;
        }
        EXPECT_LE(pages, 20000);
        // Backward from the last page top until the first page is drawn forward again.
        document.drawPos = top;
        for (int back = 0; back <= pages + 1; ++back) {
            document.anchorPos = document.drawPos;
            if (drawPageBackward(Shift::No))
                return pages;
        }
        ADD_FAILURE() << "paging back never reached the start";
        return pages;
    }

    TempWorkspace workspace;
};

// ---------------------------------------------------------------------------------------------
// Archives.

TEST_F(RobustnessTest, DamagedAndHostileArchivesGiveEmptyListingsOrNoLines)
{
    const std::string text = "First line of the member\nSecond line\n";

    // Cut short before its central directory: the archive cannot be opened at all.
    writeZip(workspace.path() + "/truncated.zip", { { "a.txt", text } });
    workspace.write("truncated.zip", workspace.read("truncated.zip").substr(0, 40));
    EXPECT_TRUE(listArchive("truncated.zip").empty());
    EXPECT_TRUE(loadLines("truncated.zip/a.txt").empty());

    // Its central directory overwritten with noise.
    writeZip(workspace.path() + "/corrupt.zip", { { "a.txt", text }, { "b.txt", text } });
    std::string bytes = workspace.read("corrupt.zip");
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    for (size_t i = central + 4; i < central + 40 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5);
    workspace.write("corrupt.zip", bytes);
    const Lines corruptListing = listArchive("corrupt.zip");
    EXPECT_TRUE(corruptListing.empty() || corruptListing.size() <= 4u);
    EXPECT_TRUE(loadLines("corrupt.zip/a.txt").empty());

    // No members at all: minizip's reader does not open an archive without entries, so the
    // listing is empty.
    writeZip(workspace.path() + "/empty.zip", {});
    EXPECT_EQ(listArchive("empty.zip"), Lines {});
    EXPECT_TRUE(loadLines("empty.zip/a.txt").empty());

    // A plain text named like an archive.
    workspace.write("notes.zip", "These are notes, not an archive.\n");
    EXPECT_TRUE(listArchive("notes.zip").empty());
    EXPECT_TRUE(loadLines("notes.zip/a.txt").empty());

    // A member marked as encrypted: the reader has no password, so the member gives no lines
    // rather than its cipher bytes shown as text (here the bytes are plain, to tell the two
    // apart).
    writeZip(workspace.path() + "/secret.zip", { { "secret.txt", "Secret text\n" } });
    patchRecords(workspace, "secret.zip", 0x04034b50, 6, 0x00080001u);
    patchRecords(workspace, "secret.zip", 0x02014b50, 8, 0x00080001u);
    EXPECT_EQ(listArchive("secret.zip"), (Lines { ".", "..", "secret.txt" }));
    const Lines secret = loadLines("secret.zip/secret.txt");
    EXPECT_TRUE(secret.empty()) << secret.front();
}

// A few hundred bytes of archive declaring a member of almost 4 GB, compressed and uncompressed
// alike: the reader asked for a buffer of that size (found by the archive fuzz target). Now a
// member that declares more than its archive could hold is not read.
TEST_F(RobustnessTest, AMemberDeclaringMoreThanItsArchiveHoldsIsNotRead)
{
    writeZip(workspace.path() + "/huge.zip", { { "a.txt", "small\n" } });
    for (uint32_t signature : { 0x04034b50u, 0x02014b50u }) {
        const size_t compressed = signature == 0x04034b50u ? 18 : 20;
        patchRecords(workspace, "huge.zip", signature, compressed, 0xFFFFFFF0u);
        patchRecords(workspace, "huge.zip", signature, compressed + 4, 0xFFFFFFF0u);
    }
    EXPECT_EQ(listArchive("huge.zip"), (Lines { ".", "..", "a.txt" }));
    EXPECT_TRUE(loadLines("huge.zip/a.txt").empty());

    // The reading view treats it as a document without lines: back to the selection at once.
    display.CurrentFile = "huge.zip/a.txt";
    EXPECT_EQ(ReaderView::run(MainMenu::run), 999);
    EXPECT_EQ(display.CurrentFile, "");
}

TEST_F(RobustnessTest, Zip64ArchivesAreListedAndRead)
{
    zipFile zip = zipOpen64((workspace.path() + "/large.zip").c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    zip_fileinfo info {};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, "big.txt", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                  Z_DEFAULT_COMPRESSION, 1),
        ZIP_OK);
    const std::string text = "A member written with zip64 records\nsecond line\n";
    zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);

    EXPECT_EQ(listArchive("large.zip"), (Lines { ".", "..", "big.txt" }));
    EXPECT_EQ(loadLines("large.zip/big.txt"), (Lines { "A member written with zip64 records", "second line" }));
}

// ---------------------------------------------------------------------------------------------
// Texts.

TEST_F(RobustnessTest, OddTextsLoadAndPageToTheEndAndBack)
{
    struct Case {
        const char* what;
        std::string bytes;
        size_t lines;
    };
    std::string manyWords;
    for (int i = 0; i < 300; ++i)
        manyWords += "word" + std::to_string(i) + (i % 40 == 39 ? "\n" : " ");
    const Case cases[] = {
        { "NUL bytes inside lines", std::string("before\0after\n\0\0\0\nend\n", 21), 3 },
        { "invalid UTF-8: stray continuation bytes, cut sequences, overlong forms",
            "\x80\x81 \xC3 \xE2\x82 \xF0\x9F\x98 \xC0\xAF \xFE\xFF text\n\xED\xA0\x80\n\xF8\x88\x80\x80\x80 end", 3 },
        { "a word of 5,000 bytes", std::string(5000, 'w') + "\nafter\n", 2 },
        { "a word of 5,000 bytes of two-byte characters", [] {
              std::string s;
              for (int i = 0; i < 2500; ++i)
                  s += "\xC3\xA9";
              return s;
          }(),
            1 },
        { "only spaces", std::string(3000, ' ') + "\n" + std::string(7, ' '), 2 },
        { "carriage returns without line feeds", [] {
              std::string s;
              for (int i = 0; i < 200; ++i)
                  s += "line " + std::to_string(i) + " ends with a carriage return only\r";
              return s;
          }(),
            1 },
        { "a single line feed", "\n", 1 },
        { "many words", manyWords, 8 },
    };
    for (bool justify : { false, true }) {
        display.JustifyText = justify ? 1 : 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (justify ? ", justified" : ""));
            workspace.write("odd.txt", c.bytes);
            EXPECT_EQ(loadLines("odd.txt").size(), c.lines);
            pageThrough();
            if (HasFailure())
                return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Missing and damaged resources.

TEST_F(RobustnessTest, AMissingDocumentFolderGivesAnEmptyBrowser)
{
    for (const char* base : { "no/such/folder", "plain.txt" }) {
        SCOPED_TRACE(base);
        workspace.write("plain.txt", "a file where the folder should be\n");
        std::string config = shippedConfig();
        config.replace(config.find("DocBase=\"/\""), 11, std::string("DocBase=\"") + base + "\"");
        workspace.loadConfig(config);
        FileBrowser browser(display);
        browser.addFilter(".txt");
        browser.listEntries(display.DocBase, FileBrowser::InArchive::No);
        EXPECT_EQ(browser.entryCount(), 0);

        // Select on the empty list chooses nothing; Exit leaves the selection.
        ScriptedButtons script;
        script.tap(Action::LineDown).tap(Action::Select).tap(Action::Exit);
        EXPECT_EQ(selectDocument(), 0);
    }
}

// A folder that cannot be read lists like an empty one. The superuser may read any folder, so
// the listing is made by a child process that has given up those rights.
TEST_F(RobustnessTest, AnUnreadableDocumentFolderListsNothing)
{
    workspace.write("locked/a.txt", "text\n");
    workspace.makeFolder("locked/inner");
    ASSERT_EQ(chmod("locked", 0), 0);
    ASSERT_EQ(chmod(workspace.path().c_str(), 0755), 0);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0) {
            struct passwd* nobody = getpwnam("nobody");
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(99);
        }
        FileBrowser browser(display);
        browser.addFilter(".txt");
        browser.listEntries("locked", FileBrowser::InArchive::No);
        const int entries = browser.entryCount();
        browser.listFolders("locked");
        const int folders = browser.entryCount(); // only "<Select>"
        display.CurrentFile = "locked/a.txt";
        loadDocument();
        _exit(entries == 0 && folders == 1 && document.lines.empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod("locked", 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(RobustnessTest, MissingAndCorruptPicturesLeaveNoBackground)
{
    // The first bytes of a PNG file followed by noise, and a picture that is not there.
    workspace.write("broken.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(300, '\x5a'));
    workspace.write("empty.png", "");
    for (const char* picture : { "broken.png", "empty.png", "missing.png", "." }) {
        SCOPED_TRACE(picture);
        StderrCapture errors;
        workspace.loadConfig("Background=\"" + std::string(picture) + "\"\nMainBG=\"102030\"\n");
        EXPECT_EQ(display.background, nullptr);
        display.clear();
        EXPECT_EQ(canvasPixel(100, 100), (Colour { 0x10, 0x20, 0x30 }));
        // Lumora says nothing; only the PNG library tells about the damage it found.
        const std::string said = errors.text();
        EXPECT_TRUE(said.empty() || said.rfind("libpng", 0) == 0) << said;
    }
}

// A size the font engine cannot use (below 1, or beyond what it can scale to: 70000) opened no
// font at all, and every fallback font was tried at the same size, so no screen showed any text
// and the settings editor could not be used to mend it. Such a size now falls back to the
// default size, and the error stream says so; a size that opens, however large, is kept.
// Font sizes from 1 to 255 points are used as they are; any other size, also one that does not
// fit in 32 bits when read (2147483648 was held at 2147483647 and opened the font at an overflowed
// size, 30000 took 325 MB), falls back to the default size with one line per key naming the value.
TEST_F(RobustnessTest, FontSizesOutsideOneTo255PointsFallBackToTheDefaultSize)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "Line " + std::to_string(i) + " with a few words to wrap on the page\n";
    workspace.write("book.txt", text);
    workspace.loadConfig("");
    const int defaultMainHeight = display.mainLineHeight;
    const int defaultMenuHeight = display.menuLineHeight;
    struct Case {
        const char* size;
        int32_t used; // 0: the default size
    };
    for (const Case& c : { Case { "0", 0 }, Case { "-3", 0 }, Case { "256", 0 }, Case { "500", 0 },
             Case { "30000", 0 }, Case { "65536", 0 }, Case { "2147483648", 0 }, Case { "99999999999999999999", 0 },
             Case { "-2147483649", 0 }, Case { "1", 1 }, Case { "255", 255 } }) {
        SCOPED_TRACE(c.size);
        StderrCapture errors;
        workspace.loadConfig(std::string("MainFontSize=") + c.size + "\nMenuFontSize=" + c.size + "\n");
        const std::string told = errors.text();
        ASSERT_NE(display.mainFont, nullptr);
        ASSERT_NE(display.menuFont, nullptr);
        if (c.used != 0) {
            EXPECT_EQ(display.MainFontSize, c.used);
            EXPECT_EQ(display.MenuFontSize, c.used);
            EXPECT_EQ(told, "");
            if (c.used == 255) {
                EXPECT_GT(display.mainLineHeight, 240);
            }
        } else {
            EXPECT_EQ(display.MainFontSize, 10);
            EXPECT_EQ(display.MenuFontSize, 12);
            EXPECT_EQ(display.mainLineHeight, defaultMainHeight);
            EXPECT_EQ(display.menuLineHeight, defaultMenuHeight);
            EXPECT_EQ(told,
                std::string("MainFontSize=") + c.size + " is not a font size from 1 to 255 points; using 10\n"
                    + "MenuFontSize=" + c.size + " is not a font size from 1 to 255 points; using 12\n");
        }
        loadLines("book.txt");
        pageThrough();
        // Text shows: the first page and the menus that draw with the menu font.
        display.clear();
        display.drawText(0, 0, "Quit", display.menuFont);
        EXPECT_GT(countCanvasPixelsOtherThan(0, 0, 320, 240, display.MainBG), 0);
        display.showPleaseWait();
        ScriptedButtons script;
        script.tap(Action::Exit);
        EXPECT_EQ(MainMenu::run(), 0);
    }
}

TEST_F(RobustnessTest, GarbageColoursAndBindingsLoadAsNumbersAndEditBackToValidValues)
{
    workspace.loadConfig("MainFG=\"zz\"\nMainBG=\"#12\"\nStatBarBG=\"\"\nMenuHiBG=\"1\"\n"
                         "LineDown=\"x,y,z,w\"\nPageDown=\"99999999999+-5\"\nSelect=\"13\"\nExit=\"8\"\n");
    EXPECT_EQ(display.MainFG, (Colour { 0, 0, 0 }));
    EXPECT_EQ(display.MainBG, (Colour { 0, 2, 0 })); // "#1" reads as 0, "2" as 2
    EXPECT_EQ(display.StatBarBG, (Colour { 0, 0, 0 }));
    EXPECT_EQ(display.MenuHiBG, (Colour { 1, 0, 0 }));
    EXPECT_EQ(input.binding(Action::LineDown).pairs[0].first, 0);
    EXPECT_EQ(input.binding(Action::PageDown).pairs[0].second, -5);

    // The editor's pages take the same garbage and, accepted at once, store valid values.
    struct Case {
        const char* name;
        std::string value;
        std::string accepted;
    };
    const Case cases[] = {
        { "MainFG", "\"zz\"", "\"000000\"" },
        { "MainBG", "\"#12\"", "\"000200\"" },
        { "MenuHiBG", "\"\"", "\"000000\"" },
        { "LineDown", "\"x,y,z,w\"", "\"0,0,0\"" },
        { "PageDown", "\"99999999999+-5\"", "\"2147483647+-5\"" },
        { "KeyDelay", "\"nonsense\"", "0" },
        { "Rotate", "-2147483648", "-2147483648" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value = c.value;
        ScriptedButtons script;
        script.tap(Action::Select);
        settingsEditor.editSetting(c.name, value);
        EXPECT_EQ(value, c.accepted);
    }
}

// ---------------------------------------------------------------------------------------------
// Odd file names.

TEST_F(RobustnessTest, OddDocumentNamesAreListedReadAndRemembered)
{
    const std::string longName = std::string(251, 'n') + ".txt"; // the longest name a folder holds
    const std::string names[] = { "line\nfeed.txt", "say \"hi\".txt", longName };
    for (const std::string& name : names)
        workspace.write("docs/" + name, "A document with an odd name.\n");
    // An archive member's name may be longer than any file name; the listing cuts it to 255 bytes.
    writeZip(workspace.path() + "/docs/long.zip", { { "a.txt" + std::string(300, 'm'), "hidden\n" } });

    FileBrowser browser(display);
    browser.addFilter(".txt");
    browser.listEntries("docs", FileBrowser::InArchive::No);
    for (const std::string& name : names)
        EXPECT_NE(std::find(browser.names.begin(), browser.names.end(), name), browser.names.end())
            << name.substr(0, 20);
    browser.listEntries("docs/long.zip", FileBrowser::InArchive::Yes);
    ASSERT_EQ(browser.entryCount(), 3);
    EXPECT_EQ(browser.entryName(2).size(), 255u);
    EXPECT_TRUE(loadLines("docs/long.zip/" + browser.entryName(2)).empty());

    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 20));
        EXPECT_EQ(loadLines("docs/" + name).size(), 1u);
        // The place file lies beside it, named after it.
        ReadingPlace place;
        TextPos position;
        place.open("docs/" + name, position);
        place.store(TextPos { 0, 0 });
        place.close();
        EXPECT_TRUE(workspace.exists(placeFileName("docs/" + name)));
    }

    // A name with a double quote inside is stored and read back whole; a name with a line feed is
    // not stored at all, so that lumora.cfg keeps one line per setting.
    const std::string before = workspace.read("lumora.cfg");
    StderrCapture errors;
    display.storeSetting("CurrentFile", "docs/line\nfeed.txt");
    EXPECT_EQ(workspace.read("lumora.cfg"), before);
    display.storeSetting("CurrentFile", "docs/say \"hi\".txt");
    display.loadSettings();
    EXPECT_EQ(display.CurrentFile, "docs/say \"hi\".txt");
    // The file's format takes double quotes off both ends of a value, so a path that ends in
    // one comes back without it: it names no file, and the next start shows the selection.
    workspace.write("docs/quoted\"", "text\n");
    display.storeSetting("CurrentFile", "docs/quoted\"");
    display.loadSettings();
    EXPECT_EQ(display.CurrentFile, "docs/quoted");
    EXPECT_FALSE(fileExists(display.CurrentFile));
}

// ---------------------------------------------------------------------------------------------
// The place file.

// Opening the place of a document read for the first time created an empty place file, which
// stayed empty if the power failed before the first page was stored. Now the new file appears
// with its 8 bytes already in it.
TEST_F(RobustnessTest, ANewPlaceFileIsNeverEmpty)
{
    workspace.write("story.txt", "text\n");
    ReadingPlace place;
    TextPos position;
    place.open("story.txt", position);
    ASSERT_TRUE(place.isOpen());
    // As if the power failed here, before the first store.
    EXPECT_EQ(workspace.read("story.tlb"), std::string(8, '\0'));
    EXPECT_TRUE(workspace.temporaries().empty());
    place.store(TextPos { 3, 4 });
    EXPECT_EQ(workspace.read("story.tlb"), std::string("\x03\0\0\0\x04\0\0\0", 8));
}

// A small file of the user's, hard-linked beside a book under the name of its place file, was
// read as the place and then written through, silently: its bytes became the page top. Now the
// reading goes on without a place, the file keeps its bytes, and one line says why.
TEST_F(RobustnessTest, AFileLinkedAsThePlaceFileIsNeverWrittenThrough)
{
    workspace.write("secret.cfg", "pin=1234");
    workspace.write("book.txt", "The first line of the book.\nThe second.\n");
    ASSERT_EQ(link("secret.cfg", "book.tlb"), 0);
    ScriptedButtons buttons;
    buttons.tap(Action::PageDown).tap(Action::LineDown).tap(Action::Exit);
    StderrCapture errors;
    display.CurrentFile = "book.txt";
    input.releaseAll();
    EXPECT_EQ(ReaderView::run(MainMenu::run), 999);
    EXPECT_EQ(workspace.read("secret.cfg"), "pin=1234");
    EXPECT_EQ(workspace.read("book.tlb"), "pin=1234");
    EXPECT_EQ(errors.text(), "Not keeping the reading place in book.tlb: it has other names (hard links)\n");
}

// ---------------------------------------------------------------------------------------------
// Pipes, devices and storage that fails.

// Opens the watched pipes for writing whenever a second passes without the test going on, so
// that code waiting on one of them for a writer goes on (and the test fails) instead of hanging.
// Which pipes released a waiting reader is remembered.
class PipeWatchdog {
public:
    explicit PipeWatchdog(std::vector<std::string> pipes)
        : m_pipes(std::move(pipes))
        , m_thread([this] { watch(); })
    {
    }
    ~PipeWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    std::vector<std::string> released()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_released;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; })) {
            for (const std::string& pipe : m_pipes) {
                // Opening for writing without waiting succeeds only while somebody reads.
                const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_released.push_back(pipe);
                    close(fd);
                }
            }
        }
    }

    std::vector<std::string> m_pipes;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::vector<std::string> m_released;
    std::thread m_thread;
};

// A named pipe called x.zip froze the browser for good (the archive's open waited for a writer),
// and so did a pipe named like a document, a language file, a picture, a font or a place file.
// Only regular files (or links to one) are read now: anything else gives an empty listing, no
// lines, the built-in labels, no picture, a fallback font or no place, at once. A device reads
// as nothing too (a link to /dev/zero gave an empty line before).
TEST_F(RobustnessTest, PipesAndDevicesNamedLikeFilesAreNeverWaitedOn)
{
    const std::vector<std::string> pipes = { "x.zip", "book.txt", "lang.lng", "picture.png", "font.ttf", "story.tlb" };
    for (const std::string& pipe : pipes)
        ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0) << pipe;
    ASSERT_EQ(symlink("/dev/zero", "zero.txt"), 0);
    workspace.write("story.txt", "A story.\n");
    PipeWatchdog watchdog(pipes);

    EXPECT_EQ(listArchive("x.zip"), Lines {});
    EXPECT_TRUE(loadLines("x.zip/a.txt").empty());
    EXPECT_FALSE(fileExists("x.zip/a.txt"));
    EXPECT_TRUE(loadLines("book.txt").empty());
    EXPECT_FALSE(fileExists("book.txt"));
    EXPECT_TRUE(loadLines("zero.txt").empty());

    workspace.loadConfig("Language=\"lang.lng\"\nBackground=\"picture.png\"\n");
    EXPECT_EQ(display.labels[0], "Select Doc");
    EXPECT_EQ(display.rightToLeft, 0);
    EXPECT_EQ(display.background, nullptr);
    {
        StderrCapture errors;
        workspace.loadConfig("MainFont=\"font.ttf\"\n");
        EXPECT_NE(display.mainFont, nullptr);
        EXPECT_NE(errors.text().find("Couldn't open reading font font.ttf"), std::string::npos);
    }

    ReadingPlace place;
    TextPos position;
    place.open("story.txt", position);
    EXPECT_FALSE(place.isOpen());
    EXPECT_EQ(position, TextPos());

    EXPECT_EQ(watchdog.released(), std::vector<std::string> {}) << "something waited on these pipes";
}

// The three stores (the settings editor's rewrite of lumora.cfg, the store of CurrentFile when
// a document is chosen, the place after every page) on a real file system that is full, then
// read-only. The old bytes always stay, one line on the error stream tells, and the program goes
// on. Where no temporary file can be made beside lumora.cfg (no free inode), the file is written
// in place; that used to empty it first, and a full storage then left it cut short.
TEST_F(RobustnessTest, FullAndReadOnlyStorageKeepsTheOldFilesAndSaysSo)
{
    Lack lack;
    const std::string cannot = MountedFileSystem::cannotMount(MountedFileSystem::Kind::Tmpfs, &lack);
    if (!cannot.empty())
        LUMORA_SKIP(lack, "no small file system: " + cannot);
    workspace.write("docs/story.txt", "A story of a few lines.\nIt goes on.\nAnd ends.\n");
    // The settings name the fonts and the documents outside the card, and fill whole blocks of
    // the storage, so that any longer file needs more room.
    std::string config = shippedConfig();
    config.replace(config.find("DocBase=\"/\""), 11, "DocBase=\"" + workspace.path() + "/docs\"");
    config.replace(config.find("\"Vera.ttf\""), 10, std::string("\"") + VeraFontPath + "\"");
    config.replace(config.find("\"arial.ttf\""), 11, std::string("\"") + SansFontPath + "\"");
    config += "# " + std::string(4096 * 2 - config.size() % 4096 - 3, 'p') + "\n";
    ASSERT_EQ(config.size() % 4096, 0u);
    const std::string place = std::string("\x02\0\0\0\0\0\0\0", 8);

    // Fills the storage with one file.
    auto fill = [](const std::string& path) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    };
    auto readFile = [](const std::string& path) { return readWholeFile(path); };

    struct Case {
        const char* what;
        const char* options;
        bool readOnly;
        const char* configError; // the line for lumora.cfg
    };
    const Case cases[] = {
        { "full", "size=64k", false, "Error 1, 1\r\n" },
        { "full, without a free inode for a temporary file", "size=64k,nr_inodes=6", false, "Error 1, 1\r\n" },
        { "read-only", "size=64k", true, "Error 1, 0\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cardPath = workspace.path() + "/card";
        MountedFileSystem card(MountedFileSystem::Kind::Tmpfs, cardPath, c.options);
        ASSERT_TRUE(card.mounted()) << card.error();
        // The card holds the settings, a document whose place is stored, and one read for the
        // first time.
        writeZip(cardPath + "/tales.zip", { { "tale.txt", "A tale.\nOf two lines.\n" } });
        { std::ofstream out(cardPath + "/lumora.cfg", std::ios::binary); out << config; }
        { std::ofstream out(cardPath + "/book.txt", std::ios::binary); out << "Line one.\nLine two.\n"; }
        { std::ofstream out(cardPath + "/book.tlb", std::ios::binary); out << place; }
        ASSERT_EQ(chdir(cardPath.c_str()), 0);
        display.loadSettings();
        if (c.readOnly) {
            ASSERT_TRUE(card.remountReadOnly());
        } else {
            fill(cardPath + "/filler");
        }

        // The settings editor's rewrite, with a value long enough to need more room.
        settingsEditor.readFile();
        ASSERT_FALSE(settingsEditor.settingValues.empty());
        settingsEditor.settingValues[0] = "\"" + std::string(9000, 'v') + "\"";
        {
            StderrCapture errors;
            settingsEditor.writeFile();
            EXPECT_EQ(errors.text(), c.configError);
        }
        EXPECT_EQ(readFile("lumora.cfg"), config);

        // Choosing a document stores CurrentFile; the choice is read all the same.
        {
            StderrCapture errors;
            ScriptedButtons script;
            script.tap(Action::LineDown).tap(Action::Select);
            EXPECT_EQ(selectDocument(), 1);
            EXPECT_EQ(display.CurrentFile, workspace.path() + "/docs/story.txt");
            EXPECT_EQ(errors.text(), std::string(c.configError));
        }
        EXPECT_EQ(readFile("lumora.cfg"), config);

        // Reading pages: the stored place of book.txt stays (read-only) or moves on (a full
        // storage still takes the 8 bytes over the old ones); the member read for the first time
        // gets no place file and one line says so.
        for (const char* documentPath : { "book.txt", "tales.zip/tale.txt" }) {
            SCOPED_TRACE(documentPath);
            StderrCapture errors;
            display.CurrentFile = documentPath;
            ScriptedButtons script;
            script.tap(Action::LineDown).tap(Action::LineDown).tap(Action::Exit);
            EXPECT_NE(ReaderView::run(MainMenu::run), -1);
            const std::string told = errors.text();
            if (std::string(documentPath) == "book.txt" && !c.readOnly) {
                EXPECT_EQ(told, "");
                EXPECT_EQ(readFile("book.tlb").size(), 8u);
            } else {
                EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
                EXPECT_EQ(told.find("Couldn't store the reading place in "), 0u) << told;
            }
        }
        if (c.readOnly) {
            EXPECT_EQ(readFile("book.tlb"), place);
        }
        EXPECT_FALSE(workspace.exists("card/tale.tlb"));
        EXPECT_TRUE(workspace.temporaries("card").empty());
        ASSERT_EQ(chdir(workspace.path().c_str()), 0);
    }
}

}
