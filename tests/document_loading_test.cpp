// Loading documents from plain files and ZIP members into the global document, behind the
// "Loading" box, and telling whether a document path can be opened.

#include "TestSupport.h"

#include "platform/ArchivePath.h"
#include "platform/RegularFile.h"
#include "reading/DocumentLoading.h"
#include "reading/DocumentMemory.h"
#include "reading/TextCleanup.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string_view>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace testing_support;

// The box's presents and the loader's one pass over the text, watched from outside (the linker
// sends the calls through these wrappers): every present is noted with how full the progress
// track is and, when it comes during the pass, how many lines the pass has made by then.
namespace {
struct Frame {
    int filled;
    bool duringCut;
    size_t linesMade;
};
std::vector<Frame>* watchedFrames = nullptr;
bool cutting = false;
size_t linesMadeAtHalf = 0;
}

using Halfway = std::function<void(size_t)>;
extern "C" void __real__ZN7Display7presentEv(Display* self);
extern "C" void __wrap__ZN7Display7presentEv(Display* self)
{
    if (watchedFrames) {
        const Colour Highlight { 128, 128, 255 };
        watchedFrames->push_back(
            Frame { countCanvasPixels(105, 115, 110, 20, Highlight), cutting, cutting ? linesMadeAtHalf : 0 });
    }
    __real__ZN7Display7presentEv(self);
}
void realMakeLines(TextBuffer text, size_t size, bool validUtf8, CleanUp how, DocumentLines& lines,
    const Halfway& halfway) __asm__("__real_" MAKE_LINES_SYMBOL);
void wrappedMakeLines(TextBuffer text, size_t size, bool validUtf8, CleanUp how, DocumentLines& lines,
    const Halfway& halfway) __asm__("__wrap_" MAKE_LINES_SYMBOL);
void wrappedMakeLines(TextBuffer text, size_t size, bool validUtf8, CleanUp how, DocumentLines& lines,
    const Halfway& halfway)
{
    cutting = true;
    realMakeLines(std::move(text), size, validUtf8, how, lines, [&](size_t made) {
        linesMadeAtHalf = made;
        halfway(made);
    });
    cutting = false;
}

namespace {

using Lines = std::vector<std::string>;

class DocumentLoadingTest : public ::testing::Test {
protected:
    void SetUp() override { workspace.loadConfig(shippedConfig()); }

    TempWorkspace workspace;
};

TEST_F(DocumentLoadingTest, ReadsPlainFilesAndArchiveMembers)
{
    workspace.write("books/story.txt", "First line\r\nSecond line\r\n");
    workspace.write("books/empty.txt", "");
    writeZip(workspace.path() + "/books/tales.zip",
        { { "ch1.txt", "Once\nupon\n" }, { "part1/ch2.txt", "In a folder\n" }, { "part1/", "" } });
    writeZip(workspace.path() + "/books/LOUD.ZIP", { { "story.txt", "capital archive" } });
    workspace.makeFolder("lib.zip");
    writeZip(workspace.path() + "/lib.zip/inner.zip", { { "a.txt", "nested in a folder named .zip" } });
    writeZip(workspace.path() + "/books/archive.bin", { { "b.txt", "an archive without the extension" } });
    workspace.makeFolder("x.zip.d");
    writeZip(workspace.path() + "/x.zip.d/archive", { { "c.txt", "found by the last slash" } });
    workspace.write("a.zipper/book.txt", "a plain file below a folder named like an archive");

    struct Case {
        const char* path;
        Lines expected;
    };
    const Case cases[] = {
        { "books/story.txt", { "First line", "Second line" } },
        { "books/empty.txt", { "" } },
        { "books/tales.zip/ch1.txt", { "Once", "upon" } },
        { "books/tales.zip/part1/ch2.txt", { "In a folder" } },
        { "books/TALES.ZIP/ch1.txt", {} }, // the file system tells the letter case apart
        { "books/LOUD.ZIP/story.txt", { "capital archive" } },
        { "books/tales.zip/missing.txt", {} },
        { "books/tales.zip/CH1.TXT", {} }, // member names are looked up with their letter case
        { "books/missing.zip/ch1.txt", {} },
        { "lib.zip/inner.zip/a.txt", { "nested in a folder named .zip" } },
        { "x.zip.d/archive/c.txt", { "found by the last slash" } },
        { "a.zipper/book.txt", {} }, // taken as an archive member: no lines
        { "books/missing.txt", {} },
        { "books", {} },              // a folder is not a document
        { "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(loadLines(c.path), c.expected);
    }
}

TEST_F(DocumentLoadingTest, AppliesTheCleanUpSettings)
{
    workspace.write("e.txt", "\xEF\xBB\xBF\x93Hi\x94 there\r\nand on\r\n\r\n next\x85\n");
    display.ConvertExtended = 1;
    display.FixGutenburg = 1;
    // The indented line closes an empty paragraph after the empty line: two empty lines.
    EXPECT_EQ(loadLines("e.txt"), (Lines { "\"Hi\" there and on", "", "", " next..." }));
    display.ConvertExtended = 2; // a flag is on only when exactly 1
    display.FixGutenburg = 0;
    EXPECT_EQ(loadLines("e.txt"), (Lines { "\x93Hi\x94 there", "and on", "", " next\x85" }));
}

TEST_F(DocumentLoadingTest, ASecondLoadLeavesNothingOfTheFirst)
{
    workspace.write("long.txt", "1\n2\n3\n4\n5\n");
    workspace.write("short.txt", "only");
    EXPECT_EQ(loadLines("long.txt").size(), 5u);
    display.CurrentFile = "short.txt";
    loadDocument();
    EXPECT_EQ(document.lines, (Lines { "only" }));
    display.CurrentFile = "missing.txt";
    loadDocument();
    EXPECT_TRUE(document.lines.empty());

    // A document is read into the buffer of the one before: larger or smaller than it, growing
    // into it as it is converted, from an archive, or with the clean-up joining its lines, it
    // gives the lines it gives when it is the first one loaded.
    std::string big;
    for (int i = 0; big.size() < 300000; ++i)
        big += "line " + std::to_string(i) + " \x93quoted\x94 and \x85\r\n";
    std::string cyrillic;
    for (int i = 0; cyrillic.size() < 100000; ++i)
        cyrillic += "\xcf\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0 " + std::to_string(i) + "\n"; // Windows-1251
    workspace.write("big.txt", big);
    workspace.write("cyrillic.txt", cyrillic);
    workspace.write("empty.txt", "");
    writeZip(workspace.path() + "/books.zip", { { "big.txt", big }, { "small.txt", "a\nb" } });
    const std::vector<std::string> order { "big.txt", "short.txt", "cyrillic.txt", "books.zip/small.txt",
        "big.txt", "empty.txt", "cyrillic.txt", "books.zip/big.txt", "missing.txt", "long.txt" };
    for (int join = 0; join <= 1; ++join) {
        display.ConvertExtended = 1;
        display.FixGutenburg = join;
        auto load = [](const std::string& path) {
            display.CurrentFile = path;
            loadDocument();
            return Lines(document.lines);
        };
        for (size_t i = 0; i < order.size(); ++i) {
            document.lines.release();
            const Lines first = load(order[i]);
            EXPECT_EQ(first.empty(), order[i] == "missing.txt") << order[i];
            for (size_t before : { i + 1, i + 3, i + 7 }) {
                load(order[before % order.size()]);
                EXPECT_EQ(load(order[i]), first) << order[i] << " after " << order[before % order.size()]
                                                 << ", FixGutenburg " << join;
            }
        }
    }
}

TEST_F(DocumentLoadingTest, DamagedOrOversizedDocumentsGiveNoLines)
{
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "Line " + std::to_string(i * 7919) + " of a document that compresses well enough\n";
    writeZip(workspace.path() + "/huge.zip", { { "a.txt", text } });
    // The member declares nearly 4 GB in both its local and its central header.
    patchRecords(workspace, "huge.zip", 0x04034b50, 22, 0xFFFFFF00u);
    patchRecords(workspace, "huge.zip", 0x02014b50, 24, 0xFFFFFF00u);
    EXPECT_TRUE(loadLines("huge.zip/a.txt").empty());

    writeZip(workspace.path() + "/damaged.zip", { { "a.txt", text } });
    std::string bytes = workspace.read("damaged.zip");
    for (size_t i = 60; i < 260; ++i)
        bytes[i] = static_cast<char>(0xFF);
    workspace.write("damaged.zip", bytes);
    EXPECT_TRUE(loadLines("damaged.zip/a.txt").empty());

    // A sparse file larger than any memory: its size is known but it cannot be held.
    std::string sparse = workspace.path() + "/sparse.txt";
    { std::ofstream create(sparse); }
    if (truncate(sparse.c_str(), static_cast<off_t>(1) << 42) == 0) {
        EXPECT_TRUE(loadLines("sparse.txt").empty());
    }

    // The intact archive still reads, so the failures above come from the damage.
    writeZip(workspace.path() + "/good.zip", { { "a.txt", text } });
    EXPECT_EQ(loadLines("good.zip/a.txt").size(), 400u);
}

// The memory the kernel can hand out now, as /proc/meminfo tells it.
uint64_t memoryAvailableNow()
{
    std::ifstream info("/proc/meminfo");
    std::string key;
    uint64_t kilobytes = 0;
    std::string unit;
    while (info >> key >> kilobytes >> unit)
        if (key == "MemAvailable:")
            return kilobytes * 1024;
    return 0;
}

// A figure of /proc/self/status ("VmHWM:", the most memory this process has held so far;
// "VmSize:", its address space now), in bytes.
uint64_t ownMemory(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stoull(line.substr(key.size())) * 1024;
    return 0;
}

// An address-space limit (ulimit -v) of what the process maps now and room more, for as long as
// it lives or until lifted. Under AddressSanitizer none is set: it maps terabytes of shadow
// memory, which the limit would cut. qemu's user-mode emulator accepts a limit and keeps it from
// the program it runs. applied() says whether the limit holds.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(uint64_t room)
    {
#if defined(__SANITIZE_ADDRESS__)
        (void)room;
#else
        if (getrlimit(RLIMIT_AS, &m_old) != 0)
            return;
        m_set = true;
        struct rlimit limited = m_old;
        limited.rlim_cur = static_cast<rlim_t>(ownMemory("VmSize:") + room);
        struct rlimit now;
        m_applied = setrlimit(RLIMIT_AS, &limited) == 0 && getrlimit(RLIMIT_AS, &now) == 0
            && now.rlim_cur == limited.rlim_cur;
#endif
    }
    ~AddressSpaceLimit() { lift(); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    void lift()
    {
        if (m_set)
            setrlimit(RLIMIT_AS, &m_old);
        m_set = false;
    }
    bool applied() const { return m_applied; }

    // Why the limit does not hold here.
    static const char* whyNotApplied()
    {
#if defined(__SANITIZE_ADDRESS__)
        return "AddressSanitizer maps terabytes of shadow memory, which an address-space limit would cut";
#else
        return "the address-space limit is not applied here (an emulator keeps it to itself)";
#endif
    }

private:
    struct rlimit m_old {};
    bool m_set = false;
    bool m_applied = false;
};

// A document between half and all of the memory available was read into a buffer that Linux
// promised without having it, and loading it got the process killed. Now a document whose
// loading needs more than the memory available is refused before anything is read: one line on
// the error stream, and no lines, as for a document that cannot be read.
TEST_F(DocumentLoadingTest, DocumentsLargerThanTheFreeMemoryAreRefusedBeforeReading)
{
    const uint64_t available = memoryAvailableNow();
    if (available == 0)
        LUMORA_SKIP(Lack::Machine, "the kernel does not tell the memory available (no MemAvailable in /proc/meminfo)");
    // Three fifths of the memory available: the buffer alone would fit, the buffer and the lines
    // would not. The file is sparse and costs no storage.
    const std::string sparse = workspace.path() + "/big.txt";
    { std::ofstream create(sparse); }
    ASSERT_EQ(truncate(sparse.c_str(), static_cast<off_t>(available / 5 * 3)), 0);

    // Should the refusal ever break, the buffer is refused by the process's address-space limit
    // instead of being filled at the expense of the whole machine.
    AddressSpaceLimit safetyNet(uint64_t(1) << 30);
    const uint64_t peakBefore = ownMemory("VmHWM:");
    StderrCapture errors;
    const Lines lines = loadLines("big.txt");
    const std::string told = errors.text();
    safetyNet.lift();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(told.find("Not loading big.txt: it needs about "), 0u) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    // The kernel's counts of a threaded process are approximate and may even seem to fall a little.
    const uint64_t peakAfter = ownMemory("VmHWM:");
    EXPECT_LT(peakAfter > peakBefore ? peakAfter - peakBefore : 0, uint64_t(64) << 20)
        << "the document was read before it was refused";

    // A text of many short lines: its bytes fit twice over, but the table of where its lines
    // begin does not. The same bytes in long lines fit. The texts are one file mapped many times
    // over, so that they cost no memory.
    const size_t piece = 1 << 20;
    const uint64_t pieces64 = available / 4 / piece + 1;
    // A 32-bit process (the handheld's build, run on a larger machine) cannot map a quarter of
    // what such a machine has free.
    if (pieces64 * piece > SIZE_MAX / 2)
        LUMORA_SKIP(Lack::Machine, "a text of a quarter of the memory available (" + std::to_string(available >> 20)
                + " MB) does not fit in this process's address space");
    const size_t pieces = static_cast<size_t>(pieces64);
    for (bool shortLines : { true, false }) {
        SCOPED_TRACE(shortLines ? "short lines" : "long lines");
        std::string pattern(piece, 'a');
        for (size_t i = 1; i < piece; i += shortLines ? 2 : 4096)
            pattern[i] = '\n';
        workspace.write("piece.txt", pattern);
        const int fd = open("piece.txt", O_RDONLY);
        ASSERT_GE(fd, 0);
        char* view = static_cast<char*>(mmap(nullptr, piece * pieces, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
        ASSERT_NE(view, MAP_FAILED);
        for (size_t i = 0; i < pieces; ++i)
            ASSERT_NE(mmap(view + i * piece, piece, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0), MAP_FAILED);
        close(fd);
        StderrCapture lineErrors;
        const bool fits = linesFitInMemory("lines.txt", std::string_view(view, piece * pieces));
        munmap(view, piece * pieces);
        EXPECT_EQ(fits, !shortLines);
        EXPECT_EQ(lineErrors.text().find("Not loading lines.txt: it needs about "), shortLines ? 0u : std::string::npos);
    }
}

// Under an address-space limit (ulimit -v) the check before a load counts the room the limit
// leaves, not only the machine's: a document whose load would not fit is refused before anything
// is read, and an archive member on the size it states, before anything is inflated, each with
// one line naming the limit. (The machine's MemAvailable let both through; the load then failed
// without a word, or on a device the out-of-memory killer ended the program.) A small document
// still loads under the same limit.
TEST_F(DocumentLoadingTest, AnAddressSpaceLimitRefusesDocumentsAndMembersThatWouldNotFit)
{
    std::string text;
    while (text.size() < (40u << 20))
        text += "A short line of a long document.\n";
    workspace.write("big.txt", text);
    writeZip("big.zip", { { "big.txt", text } });
    workspace.write("small.txt", "A small document.\n");
    text.clear();
    text.shrink_to_fit();

    AddressSpaceLimit limit(uint64_t(32) << 20);
    if (!limit.applied())
        GTEST_SKIP() << AddressSpaceLimit::whyNotApplied();
    std::string told[2];
    Lines lines[2];
    Lines small;
    const char* const documents[2] = { "big.txt", "big.zip/big.txt" };
    for (int i = 0; i < 2; ++i) {
        StderrCapture errors;
        lines[i] = loadLines(documents[i]);
        told[i] = errors.text();
    }
    small = loadLines("small.txt");
    limit.lift();

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(documents[i]);
        EXPECT_TRUE(lines[i].empty());
        EXPECT_EQ(told[i].find(std::string("Not loading ") + documents[i] + ": it needs about "), 0u) << told[i];
        const std::string end = " MB are left under its address-space limit\n";
        EXPECT_TRUE(told[i].size() > end.size() && told[i].compare(told[i].size() - end.size(), end.size(), end) == 0)
            << told[i];
        EXPECT_EQ(std::count(told[i].begin(), told[i].end(), '\n'), 1) << told[i];
    }
    EXPECT_EQ(small, (Lines { "A small document." }));
}

TEST_F(DocumentLoadingTest, TheBufferOfTheDocumentShownBeforeCountsAsTheLoadsOwnMemory)
{
    // 16 MB: a load needs about 44 MB, of which the 16 MB the document held before are reused.
    std::string text;
    while (text.size() < (16u << 20))
        text += "A short line of a long document.\n";
    workspace.write("big.txt", text);
    const Lines expected = loadLines("big.txt");
    ASSERT_FALSE(expected.empty());
    text.clear();
    text.shrink_to_fit();

    AddressSpaceLimit limit(uint64_t(36) << 20);
    if (!limit.applied())
        GTEST_SKIP() << AddressSpaceLimit::whyNotApplied();
    StderrCapture errors;
    display.CurrentFile = "big.txt";
    loadDocument();
    const std::string told = errors.text();
    const bool same = document.lines == expected;
    limit.lift();
    EXPECT_TRUE(same) << told;
    EXPECT_EQ(told, "");
}

TEST_F(DocumentLoadingTest, FileExistsLooksAtTheArchiveForMemberPaths)
{
    workspace.write("books/story.txt", "x");
    writeZip(workspace.path() + "/books/tales.zip", { { "part1/ch1.txt", "x" } });
    writeZip(workspace.path() + "/books/UP.Zip", { { "y.txt", "x" } });
    struct Case {
        const char* path;
        bool exists;
    };
    const Case cases[] = {
        { "books/story.txt", true },
        { "books/missing.txt", false },
        { "books/tales.zip/anything.txt", true }, // the member itself is not looked for
        { "books/tales.zip/part1/ch1.txt", true },
        { "books/UP.Zip/y.txt", true },
        { "books/other.zip/y.txt", false },
        { "a.zipper/book.txt", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fileExists(c.path), c.exists);
    }
}

TEST(SplitArchivePath, FindsWhereTheArchiveEnds)
{
    TempWorkspace workspace;
    workspace.makeFolder("books");
    writeZip(workspace.path() + "/books/tales.zip", { { "part1/ch1.txt", "x" } });
    workspace.makeFolder("shelf.ZIP");
    struct Case {
        const char* path;
        bool isMember;
        const char* archive;
        const char* member;
    };
    const Case cases[] = {
        { "books/story.txt", false, "", "" },
        { "books/tales.zip/ch1.txt", true, "books/tales.zip", "ch1.txt" },
        { "books/tales.zip/part1/ch1.txt", true, "books/tales.zip", "part1/ch1.txt" },
        { "shelf.ZIP/missing.zip/a.txt", true, "shelf.ZIP/missing.zip", "a.txt" },
        { "shelf.ZIP/x/a.txt", true, "shelf.ZIP/x", "a.txt" },
        { "none.zip/a/b.txt", true, "none.zip/a", "b.txt" },
        { "alone.zip", true, "alone.zip", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string archive = "old";
        std::string member = "old";
        EXPECT_EQ(splitArchivePath(c.path, archive, member), c.isMember);
        EXPECT_EQ(archive, c.archive);
        EXPECT_EQ(member, c.member);
    }
}

TEST_F(DocumentLoadingTest, ShowsTheLoadingBoxWithAFullBar)
{
    const Colour Red { 255, 0, 0 };
    const Colour Highlight { 128, 128, 255 };
    const Colour Black { 0, 0, 0 };
    workspace.write("story.txt", "text");
    loadLines("story.txt");
    // Box corner ((320 - 120) / 2, (240 - 60) / 2) = (100, 90); track at (105, 115), 110 x 20.
    EXPECT_EQ(countCanvasPixels(105, 115, 110, 20, Highlight), 110 * 20);
    EXPECT_EQ(canvasPixel(104, 115), Red);
    EXPECT_EQ(canvasPixel(215, 134), Red);
    EXPECT_EQ(canvasPixel(110, 92), Red);
    EXPECT_EQ(canvasPixel(99, 120), Black);
    EXPECT_EQ(canvasPixel(221, 120), Black);
    // The label "Loading..." is drawn in the box's top rows.
    EXPECT_GT(countCanvasPixelsOtherThan(102, 92, 100, 20, Red), 20);

    // Turned screens centre the box in the logical size.
    display.Rotate = 90;
    display.refreshResources();
    loadLines("story.txt");
    EXPECT_EQ(countCanvasPixels(65, 155, 110, 20, Highlight), 110 * 20);
}

TEST_F(DocumentLoadingTest, TheBarIsHalfFullWhenTheCutHasPassedTheMiddleOfTheText)
{
    // Two hundred paragraphs of the same size, each an indented line and a second line.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += " Paragraph " + std::to_string(1000 + i) + " begins\r\nand ends here\r\n";
    workspace.write("book.txt", text);
    const int Half = 55 * 20;
    const int Full = 110 * 20;

    std::vector<Frame> frames;
    watchedFrames = &frames;
    display.FixGutenburg = 1;
    loadLines("book.txt");
    // The empty box, the half step while the pass is on (an empty line and the first hundred
    // paragraphs made, give or take the one at the middle), the full bar after it.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].filled, 0);
    EXPECT_FALSE(frames[0].duringCut);
    EXPECT_EQ(frames[1].filled, Half);
    EXPECT_TRUE(frames[1].duringCut);
    EXPECT_GE(frames[1].linesMade, 1u + 100u);
    EXPECT_LE(frames[1].linesMade, 1u + 101u);
    EXPECT_EQ(frames[2].filled, Full);
    EXPECT_FALSE(frames[2].duringCut);
    EXPECT_EQ(document.lines.size(), 201u);

    // Without re-joining there is one step of work: half full and full after it.
    frames.clear();
    display.FixGutenburg = 0;
    loadLines("book.txt");
    watchedFrames = nullptr;
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].filled, 0);
    EXPECT_EQ(frames[1].filled, Half);
    EXPECT_EQ(frames[2].filled, Full);
}

}
