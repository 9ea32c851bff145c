// Power cuts, simulated by SIGKILL: a child process reads and pages through documents, chooses
// documents in the browser, rewrites lumora.cfg through the settings editor and adds and removes
// bookmarks, for ever, while the parent kills it at random moments, many times over. After every
// kill each place file is absent or holds the 8 bytes of a page top the child was about to show,
// lumora.cfg is one of the files the child meant to write (or the first one), never a mix of two
// or an empty file, and the bookmark file holds one of the lists the child meant to store (absent
// only where that list was empty).
//
// The child tells the parent through a log file what may be found on the storage, always before
// it writes it: the full text of every lumora.cfg and of every bookmark list it is about to write,
// and the page tops it is about to show. The page tops are learnt by a rehearsal: the same buttons are first pressed on a
// copy of the document in a folder of its own (whose place file is a copy of the real one), and
// every position the rehearsal passes through is logged; then the real document is read.
//
// CI runs a short series (400 kills or 40 seconds); LUMORA_POWER_CUT_KILLS=1000 runs that many.

#include "TestSupport.h"

#include "editor/SettingsEditor.h"
#include "reading/BookmarkFile.h"
#include "reading/ReaderView.h"
#include "reading/ReadingPlace.h"
#include "shell/DocumentSelection.h"
#include "shell/Globals.h"
#include "shell/MainMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace {

constexpr const char* LogName = "power-cut.log";

// Log records: a kind, the length of the text, the text. A record cut short by a kill is ignored.
enum RecordKind : char { ConfigVersion = 'C', PlaceTop = 'P', Ready = 'R', Activity = 'A', BookmarkVersion = 'B' };

// What the child was doing when it was killed: the last activity it announced.
enum class Doing { Starting, Choosing, Paging, Rewriting, Bookmarking };

void appendRecord(int fd, RecordKind kind, const std::string& text)
{
    std::string record(1, kind);
    const uint32_t length = static_cast<uint32_t>(text.size());
    record.append(reinterpret_cast<const char*>(&length), 4);
    record += text;
    if (write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()))
        _exit(5);
}

struct LogContents {
    std::set<std::string> configs;
    // The last two bookmark lists logged, as stored (an empty one stands for no file): the list
    // being stored when the child was killed and the one stored before it.
    std::string bookmarks;
    std::string bookmarksBefore;
    std::map<std::string, std::set<std::string>> tops; // place file name -> its 8 bytes
    bool ready = false;
    Doing doing = Doing::Starting;
    size_t completeBytes = 0; // where the last complete record ends
};

// Reads the records that follow the complete ones already read into the log: bytes starts where
// they end. The log file is only ever appended to, so a long run reads each record once.
void readLog(const std::string& bytes, LogContents& log)
{
    const size_t base = log.completeBytes;
    size_t at = 0;
    while (at + 5 <= bytes.size()) {
        const char kind = bytes[at];
        uint32_t length;
        std::memcpy(&length, bytes.data() + at + 1, 4);
        if (at + 5 + length > bytes.size())
            break;
        const std::string text = bytes.substr(at + 5, length);
        at += 5 + length;
        log.completeBytes = base + at;
        if (kind == ConfigVersion) {
            log.configs.insert(text);
        } else if (kind == PlaceTop && text.size() > 8) {
            log.tops[text.substr(8)].insert(text.substr(0, 8));
        } else if (kind == BookmarkVersion) {
            log.bookmarksBefore = log.bookmarks;
            log.bookmarks = text;
        } else if (kind == Ready) {
            log.ready = true;
        } else if (kind == Activity && text.size() == 1) {
            log.doing = static_cast<Doing>(text[0]);
        }
    }
}

// Reads the file from the offset to its end.
std::string readFrom(const std::string& path, size_t offset)
{
    std::string bytes;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(offset + bytes.size()))) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

// The run's length: CI's short run by default; LUMORA_POWER_CUT_KILLS asks for that many kills,
// however long they take.
struct RunLength {
    int kills = 400;
    std::chrono::seconds limit { 40 };
};

RunLength runLength()
{
    RunLength length;
    if (const char* asked = getenv("LUMORA_POWER_CUT_KILLS")) {
        length.kills = std::max(1, atoi(asked));
        length.limit = std::chrono::hours(24);
    }
    return length;
}

std::string readWholeFile(const std::string& path, bool& exists)
{
    exists = false;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return std::string();
    exists = true;
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

std::string placeBytes(const TextPos& position)
{
    std::string bytes(8, '\0');
    const uint32_t fields[2] = { static_cast<uint32_t>(position.line), static_cast<uint32_t>(position.offset) };
    for (int field = 0; field < 2; ++field)
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(field * 4 + i)] = static_cast<char>(fields[field] >> (8 * i));
    return bytes;
}

// The documents: a plain file and an archive member, both several pages long, and their copies
// for the rehearsals.
struct Book {
    std::string path;       // as the browser gives it
    std::string rehearsal;  // the copy read first
};

const Book Books[] = {
    { "docs/story.txt", "rehearsal/story.txt" },
    { "docs/tales.zip/tale.txt", "rehearsal/tales.zip/tale.txt" },
};

std::string bookText(int seed)
{
    std::string text;
    for (int line = 0; line < 120; ++line) {
        text += "Line " + std::to_string(line) + " of book " + std::to_string(seed) + ":";
        for (int word = 0; word < (line * 7 + seed) % 23; ++word)
            text += " word" + std::to_string(word);
        text += (line % 9 == 0) ? "\n\n" : "\n";
    }
    return text;
}

// What the child does, chosen at random for ever until it is killed.
class Child {
public:
    Child(unsigned seed, int logFd) : m_random(seed), m_log(logFd) {}

    [[noreturn]] void run()
    {
        appendRecord(m_log, Ready, "");
        for (;;) {
            switch (m_random() % 4) {
            case 0:
                announce(Doing::Choosing);
                chooseDocument();
                break;
            case 1:
                announce(Doing::Paging);
                readAndPage();
                break;
            case 2:
                announce(Doing::Rewriting);
                rewriteWithEditor();
                break;
            default:
                announce(Doing::Bookmarking);
                changeBookmarks();
                break;
            }
        }
    }

private:
    void announce(Doing doing) { appendRecord(m_log, Activity, std::string(1, static_cast<char>(doing))); }

    // The browser on DocBase ("docs": ".", "..", "tales.zip", "story.txt"; the highlight starts
    // on ".."), then the choice is stored as CurrentFile.
    void chooseDocument()
    {
        const size_t which = m_random() % 2;
        const std::string path = Books[which].path;
        logConfigAfterStoring(path);
        ScriptedButtons script;
        if (which == 0)
            script.tap(Action::LineDown).tap(Action::LineDown).tap(Action::Select);
        else
            script.tap(Action::LineDown).tap(Action::Select).tap(Action::LineDown).tap(Action::Select);
        if (selectDocument() != 1 || display.CurrentFile != path)
            _exit(6);
    }

    // The file storeSetting will write: every line beginning with CurrentFile replaced.
    void logConfigAfterStoring(const std::string& path)
    {
        bool exists;
        const std::string now = readWholeFile(ConfigFileName, exists);
        std::string next;
        size_t start = 0;
        while (start < now.size()) {
            size_t end = now.find('\n', start);
            std::string line = now.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (line.compare(0, 11, "CurrentFile") == 0)
                line = "CurrentFile=\"" + path + "\"";
            next += line + "\n";
            start = end == std::string::npos ? now.size() : end + 1;
        }
        appendRecord(m_log, ConfigVersion, next);
    }

    void addMoves(ScriptedButtons& script, const std::vector<Action>& moves, const std::function<void()>& note)
    {
        for (Action move : moves)
            script.then(note).tap(move);
        script.then(note).tap(Action::Exit);
    }

    // Reads one of the books: a rehearsal on its copy to learn the page tops, then the real
    // reading with the same buttons.
    void readAndPage()
    {
        const Book& book = Books[m_random() % 2];
        static const Action Moves[] = { Action::LineDown, Action::PageDown, Action::LineUp, Action::PageUp };
        std::vector<Action> moves;
        const int count = 2 + static_cast<int>(m_random() % 12);
        for (int i = 0; i < count; ++i)
            moves.push_back(Moves[m_random() % 4]);

        const std::string realPlace = placeFileName(book.path);
        const std::string rehearsalPlace = placeFileName(book.rehearsal);
        // Now and then the book is read as if for the first time, without a place file.
        if (m_random() % 4 == 0)
            unlink(realPlace.c_str());
        bool exists;
        const std::string stored = readWholeFile(realPlace, exists);
        unlink(rehearsalPlace.c_str());
        if (exists) {
            int fd = open(rehearsalPlace.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || write(fd, stored.data(), stored.size()) != static_cast<ssize_t>(stored.size()))
                _exit(7);
            close(fd);
        }

        // Both positions after every drawing: one of them is the page top shown.
        std::set<std::string> tops;
        auto note = [&tops] {
            tops.insert(placeBytes(document.anchorPos));
            tops.insert(placeBytes(document.drawPos));
        };
        {
            ScriptedButtons script;
            addMoves(script, moves, note);
            display.CurrentFile = book.rehearsal;
            ReaderView::run(MainMenu::run);
        }
        for (const std::string& top : tops)
            appendRecord(m_log, PlaceTop, top + realPlace);

        ScriptedButtons script;
        addMoves(script, moves, [] {});
        display.CurrentFile = book.path;
        ReaderView::run(MainMenu::run);
    }

    // The settings sequence's reading and rewriting of lumora.cfg, with a few values changed as
    // the editor's pages would leave them.
    void rewriteWithEditor()
    {
        settingsEditor.readFile();
        for (size_t i = 0; i < settingsEditor.settingNames.size(); ++i) {
            const std::string& name = settingsEditor.settingNames[i];
            std::string& value = settingsEditor.settingValues[i];
            if (name == "KeyRepeat")
                value = std::to_string(m_random() % 2001);
            else if (name == "MenuHiBG")
                value = "\"" + std::string(1, "0123456789ABCDEF"[m_random() % 16]) + "080FF\"";
            else if (name == "JustifyText")
                value = std::to_string(m_random() % 2);
        }
        std::vector<std::string> lines = settingsEditor.fileLines;
        for (size_t i = 0; i < settingsEditor.settingNames.size(); ++i)
            lines[settingsEditor.settingLineIndexes[i]] = settingsEditor.settingNames[i] + "=" + settingsEditor.settingValues[i];
        std::string next;
        for (const std::string& line : lines)
            next += line + "\n";
        appendRecord(m_log, ConfigVersion, next);
        settingsEditor.writeFile();
    }

    // Adds a bookmark to the first book at a random line, or now and then removes one, logging the
    // list before it is stored.
    void changeBookmarks()
    {
        const std::string& book = Books[0].path;
        std::optional<BookmarkList> list = loadBookmarks(book);
        if (!list)
            _exit(8);
        if (!list->empty() && m_random() % 3 == 0) {
            list->remove(m_random() % list->size());
        } else {
            const int32_t line = static_cast<int32_t>(m_random() % 120);
            list->add({ { line, 0 }, "Line " + std::to_string(line) + " of book 1: word0 word1 word2 …" });
        }
        appendRecord(m_log, BookmarkVersion, list->text());
        storeBookmarks(book, *list);
    }

    std::mt19937 m_random;
    int m_log;
};

class PowerCutTest : public ::testing::Test {
protected:
    TempWorkspace workspace;
};

// The kills are judged against what the child predicts it writes (placeBytes, the CurrentFile
// line of logConfigAfterStoring). A rule wrong alike in the program and in those predictions would
// pass there; here the program's files after a known choice and known pages are held against the
// stored forms written out by hand.
TEST_F(PowerCutTest, TheFilesHoldTheStoredFormsWrittenOut)
{
    std::string rows;
    for (int i = 0; i < 400; ++i)
        rows += "Row " + std::to_string(i) + "\n";
    workspace.write("docs/rows.txt", rows);
    std::string config = shippedConfig();
    config.replace(config.find("DocBase=\"/\""), 11, "DocBase=\"docs\"");
    workspace.loadConfig(config);

    // The browser on "docs" (".", "..", "rows.txt"; the highlight starts on ".."): the choice
    // rewrites lumora.cfg with only its CurrentFile line changed.
    {
        ScriptedButtons script;
        script.tap(Action::LineDown).tap(Action::Select);
        ASSERT_EQ(selectDocument(), 1);
    }
    std::string expected = config;
    expected.replace(expected.find("CurrentFile=\"\"\n"), 15, "CurrentFile=\"docs/rows.txt\"\n");
    EXPECT_EQ(workspace.read(ConfigFileName), expected);

    // One row a line (the shipped settings join no lines), 18 rows a page: 15 pages down show line 270 at the top; one row up from
    // there draws backward from the page's end (288, 0) and leaves the top written as the end of
    // line 269 ("Row 269" is 7 bytes): (269, 8). Stored as two little-endian 32-bit words.
    ScriptedButtons script;
    for (int i = 0; i < 15; ++i)
        script.tap(Action::PageDown);
    script.then([&] {
        EXPECT_EQ(display.linesPerPage, 18);
        EXPECT_EQ(workspace.read("docs/rows.tlb"), std::string("\x0E\x01\x00\x00\x00\x00\x00\x00", 8));
    });
    script.tap(Action::LineUp).tap(Action::Exit);
    ReaderView::run(MainMenu::run);
    EXPECT_EQ(workspace.read("docs/rows.tlb"), std::string("\x0D\x01\x00\x00\x08\x00\x00\x00", 8));
}

TEST_F(PowerCutTest, KillsAtRandomMomentsLeaveValidPlaceFilesAndConfiguration)
{
    for (const char* folder : { "docs", "rehearsal" }) {
        workspace.write(std::string(folder) + "/story.txt", bookText(1));
        writeZip(workspace.path() + "/" + folder + "/tales.zip", { { "tale.txt", bookText(2) } });
    }
    std::string config = shippedConfig();
    config.replace(config.find("DocBase=\"/\""), 11, "DocBase=\"docs\"");
    // A comment long enough that writing the file takes more than one step.
    for (int i = 0; i < 60; ++i)
        config += "# A comment line that makes the file longer than one block of the storage " + std::to_string(i) + "\n";
    workspace.loadConfig(config);

    const int logFd = open(LogName, O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(logFd, 0);
    appendRecord(logFd, ConfigVersion, config);
    // No bookmarks at the start: no bookmark file.
    appendRecord(logFd, BookmarkVersion, "");

    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> delayUs(0, 250000);
    const RunLength length = runLength();
    const auto started = std::chrono::steady_clock::now();
    int kills = 0;
    int placesSeen = 0;
    std::set<std::string> configsSeen;
    std::set<std::string> bookmarkListsSeen;
    std::map<Doing, int> killsWhile;
    LogContents log;
    while (kills < length.kills && std::chrono::steady_clock::now() - started < length.limit) {
        const unsigned seed = static_cast<unsigned>(random());
        fflush(stdout);
        fflush(stderr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child's diagnostics (right-to-left rows, failed writes) are not wanted here.
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            Child(seed, logFd).run();
        }
        usleep(static_cast<useconds_t>(delayUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended by itself with status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
            << " (seed " << seed << ")";
        ++kills;

        bool exists;
        const std::string newBytes = readFrom(LogName, log.completeBytes);
        const size_t logEnd = log.completeBytes + newBytes.size();
        log.doing = Doing::Starting;
        readLog(newBytes, log);
        // A kill may cut the child's last record short (a write that spans pages can stop
        // between them); it is dropped, so that the next child's records follow whole ones.
        if (log.completeBytes < logEnd) {
            ASSERT_EQ(truncate(LogName, static_cast<off_t>(log.completeBytes)), 0);
        }
        ++killsWhile[log.doing];
        const std::string now = readWholeFile(ConfigFileName, exists);
        ASSERT_TRUE(exists) << "lumora.cfg is gone after kill " << kills;
        ASSERT_EQ(log.configs.count(now), 1u)
            << "lumora.cfg after kill " << kills << " (seed " << seed << ") is none of the files written:\n" << now;
        configsSeen.insert(now);

        const std::string marksName = bookmarkFileName(Books[0].path);
        const std::string marks = readWholeFile(marksName, exists);
        ASSERT_TRUE(!exists || !marks.empty()) << marksName << " is empty after kill " << kills << " (seed " << seed << ")";
        ASSERT_TRUE(marks == log.bookmarks || marks == log.bookmarksBefore)
            << marksName << " after kill " << kills << " (seed " << seed << ") is neither the list being stored nor "
            << "the one before it:\n" << marks;
        bookmarkListsSeen.insert(marks);
        // The next child starts from the list on the storage, not from the last one logged: a kill
        // before a store leaves the older list, which is then the one the next store replaces.
        log.bookmarks = marks;

        for (const Book& book : Books) {
            const std::string name = placeFileName(book.path);
            const std::string place = readWholeFile(name, exists);
            if (!exists)
                continue;
            ASSERT_EQ(place.size(), 8u) << name << " after kill " << kills << " (seed " << seed << ")";
            auto known = log.tops.find(name);
            ASSERT_TRUE(known != log.tops.end() && known->second.count(place) == 1)
                << name << " holds a place that was never shown, after kill " << kills << " (seed " << seed << ")";
            ++placesSeen;
        }
    }
    close(logFd);
    // The kills fell at many different points: several versions of the file and stored places
    // were found.
    EXPECT_GT(configsSeen.size(), 3u);
    EXPECT_GT(placesSeen, 0);
    EXPECT_GT(bookmarkListsSeen.size(), 3u);
    for (Doing doing : { Doing::Choosing, Doing::Paging, Doing::Rewriting, Doing::Bookmarking })
        EXPECT_GT(killsWhile[doing], 0) << "no kill fell while doing " << static_cast<int>(doing);
    RecordProperty("kills", kills);
    std::printf("%d kills (%d while choosing, %d while paging, %d while rewriting lumora.cfg, %d while changing "
                "bookmarks, %d while starting), %zu versions of lumora.cfg and %zu bookmark lists seen, %d place "
                "files checked, %lld s\n",
        kills, killsWhile[Doing::Choosing], killsWhile[Doing::Paging], killsWhile[Doing::Rewriting],
        killsWhile[Doing::Bookmarking], killsWhile[Doing::Starting], configsSeen.size(), bookmarkListsSeen.size(),
        placesSeen,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()));
}

}
