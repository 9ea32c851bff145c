// The file and folder choosers, driven by scripted buttons over real folders and minizip archives:
// the walk into folders and archives and back, paging, the returned paths and results, and what
// the screen shows.

#include "TestSupport.h"

#include "browser/FileBrowser.h"
#include "input/Input.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testing_support;

namespace {

enum class View { Files, Folders };

// The display and input used here are global objects, so every test starts by loading the shipped
// configuration and building the same small library in a new workspace.
class BrowserViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This must come before the two bindings below, since loading a configuration sets the
        // bindings too and would overwrite them.
        workspace.loadConfig(shippedConfig());
        // The default bindings of GoStart and GoEnd use buttons that have no key; give them the
        // two buttons that the defaults leave free.
        input.binding(Action::GoStart).pairs[0] = { 12, NoButton };
        input.binding(Action::GoEnd).pairs[0] = { 4, NoButton };

        workspace.write("lib/top.txt", "top");
        workspace.write("lib/sub/inner.txt", "inner");
        // The name alone earns this entry its brackets in the listing. Opening it gives a list
        // without even "..", which the cases about empty lists rely on.
        workspace.write("lib/broken.zip", "not an archive");
        // The upper-case name checks that the ".zip" filter ignores case. Members are listed flat,
        // so part1/ch2.txt is the third row inside the archive and needs no step into part1.
        writeZip(workspace.path() + "/lib/BOOKS.ZIP", { { "ch1.txt", "one" }, { "part1/ch2.txt", "two" } });
        // Shown as: "..", "[BOOKS.ZIP]", "[broken.zip]", "[sub]", "top.txt".
    }

    // Index of the last row that fits, not the number of rows. With a height of 240 and lines of
    // 14, 188 / 14 gives 13, so rows 0 to 13 are visible. A line taller than the remaining height
    // gives 0, which still leaves one row.
    int lastRow() const { return (display.logicalHeight - 52) / display.menuLineHeight; }

    // Row 0 starts one line height and ten pixels down, below the title. With lines of 14 it
    // starts at 24 and row 1 at 38.
    int rowTop(int row) const { return (row + 1) * display.menuLineHeight + 10; }

    // The row whose highlight bar is drawn, or -1.
    int highlightedRow() const
    {
        // One pixel per row decides, taken near the right edge at half the row's height. This
        // works only while MenuHiBG differs from the colours otherwise drawn there.
        for (int row = 0; row <= std::max(lastRow(), 0); ++row)
            if (canvasPixel(display.logicalWidth - 8, rowTop(row) + display.menuLineHeight / 2) == display.MenuHiBG)
                return row;
        return -1;
    }

    // Whether a row shows any text.
    bool rowHasText(int row) const
    {
        const int Hm = display.menuLineHeight;
        const int W = display.logicalWidth;
        // The highlight bar fills its row with another colour, so text is counted against the
        // bar's colour there. Against MainBG the bar itself would count as text.
        const Colour under = row == highlightedRow() ? display.MenuHiBG : display.MainBG;
        return countCanvasPixelsOtherThan(6, rowTop(row), W - 12, Hm, under) > 0;
    }

    // Only queues the presses. They are played while browseFiles or browseFolders runs, so a
    // script is filled before that call and has to end with a press that makes the call return.
    static void taps(ScriptedButtons& script, const std::vector<Action>& actions)
    {
        for (Action action : actions)
            script.tap(action);
    }

    TempWorkspace workspace;
};

// A simple digest of a canvas region, to tell whether two frames show the same thing there.
uint64_t regionDigest(int x, int y, int w, int h)
{
    // Multiplying after each xor makes the result depend on the order of the pixels as well as
    // their colours. The product wraps around at 64 bits. Equal regions give equal digests;
    // different regions could in rare cases give equal ones too.
    uint64_t digest = 1469598103934665603ull;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) {
            Colour c = canvasPixel(xx, yy);
            for (int part : { c.red, c.green, c.blue })
                digest = (digest ^ static_cast<uint64_t>(part & 0xFF)) * 1099511628211ull;
        }
    return digest;
}

constexpr Action Up = Action::LineUp;
constexpr Action Down = Action::LineDown;
constexpr Action Select = Action::Select;

TEST_F(BrowserViewTest, WalksIntoFoldersAndArchivesAndReturnsTheChosenPath)
{
    struct Case {
        const char* what;
        std::vector<Action> actions;
        bool offerNone;
        // 1 stands for a chosen entry, 0 for Exit and 2 for Menu.
        int result;
        std::string path;
    };
    // Presses count from the highlight on "..", row 0. In lib, three Downs reach "[sub]" and four
    // reach "top.txt". In the two cases without a choice, Down, Down, Select opens broken.zip, and
    // the later Selects must do nothing, so that the final Exit gives 0.
    const Case cases[] = {
        { "a member of an upper-case archive", { Down, Select, Down, Select }, false, 1, "lib/BOOKS.ZIP/ch1.txt" },
        { "a member stored in a folder of the archive", { Down, Select, Down, Down, Select }, false, 1,
            "lib/BOOKS.ZIP/part1/ch2.txt" },
        { "a document in a sub-folder", { Down, Down, Down, Select, Down, Select }, false, 1, "lib/sub/inner.txt" },
        { "\"..\" out of a folder lists its parent from the top",
            { Down, Down, Down, Select, Select, Down, Down, Down, Down, Select }, false, 1, "lib/top.txt" },
        { "\"..\" out of an archive leads to the folder that holds it",
            { Down, Select, Select, Down, Down, Down, Down, Select }, false, 1, "lib/top.txt" },
        { "\"..\" at the start folder lists it again from the top",
            { Down, Down, Up, Up, Select, Select, Down, Down, Down, Down, Select }, false, 1, "lib/top.txt" },
        { "\"<None>\" comes back joined to the current path", { Action::GoEnd, Select }, true, 1, "lib/<None>" },
        { "\"<None>\" inside an archive", { Down, Select, Action::GoEnd, Select }, true, 1, "lib/BOOKS.ZIP/<None>" },
        { "Exit leaves the path as it was", { Down, Select, Action::Exit }, false, 0, "lib" },
        { "Menu leaves the path as it was", { Down, Down, Down, Select, Action::Menu }, false, 2, "lib" },
        { "a list without entries: nothing moves and nothing is chosen",
            { Down, Down, Select, Down, Up, Action::PageDown, Action::PageUp, Action::GoEnd, Action::GoStart, Select,
                Select, Action::Exit },
            false, 0, "lib" },
        { "a list with only \"<None>\": nothing moves and nothing is chosen",
            { Down, Down, Select, Down, Action::GoEnd, Action::PageDown, Select, Action::Exit }, true, 0, "lib" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileBrowser browser(display);
        browser.addFilter(".txt");
        browser.addFilter(".zip");
        browser.offerNone = c.offerNone;
        ScriptedButtons script;
        taps(script, c.actions);
        // The path is both the start folder and the answer. It changes only when an entry is
        // chosen, so walking into sub and leaving with Menu still yields "lib".
        std::string path = "lib";
        EXPECT_EQ(browser.browseFiles(path), c.result);
        EXPECT_EQ(path, c.path);
    }
}

TEST_F(BrowserViewTest, DrawsTitleFrameHighlightAndOnlyTheEntriesAfterTheFullStop)
{
    FileBrowser browser(display);
    browser.addFilter(".txt");
    browser.addFilter(".zip");
    ScriptedButtons script;
    const int W = display.logicalWidth;
    const int H = display.logicalHeight;
    const int Hm = display.menuLineHeight;
    // Runs inside browseFiles when the script gets to it. No press comes before it, so it sees the
    // first frame.
    script.then([&] {
        EXPECT_EQ(canvasPixel(W - 10, 2 + Hm / 2), display.StatBarBG);
        // One-pixel frame in MainFG around the list area.
        EXPECT_EQ(canvasPixel(2, H / 2), display.MainFG);
        // The neighbours at 3 and 315 prove that the frame is one pixel wide. Half the screen's
        // height lies below the five entries, so neither text nor the highlight bar can disturb
        // these samples.
        EXPECT_EQ(canvasPixel(3, H / 2), display.MainBG);
        EXPECT_EQ(canvasPixel(316, H / 2), display.MainFG);
        EXPECT_EQ(canvasPixel(315, H / 2), display.MainBG);
        EXPECT_EQ(highlightedRow(), 0);
        // "..", the two archives, the folder and the file; the rest of the rows stay empty.
        for (int row = 0; row <= lastRow(); ++row)
            EXPECT_EQ(rowHasText(row), row < 5) << "row " << row;
    });
    script.tap(Down).tap(Down);
    script.then([&] { EXPECT_EQ(highlightedRow(), 2); });
    script.tap(Action::Exit);
    std::string path = "lib";
    EXPECT_EQ(browser.browseFiles(path), 0);
}

TEST_F(BrowserViewTest, PagesThroughALongListWithoutLandingOnAnEmptyRow)
{
    // The zero in front keeps the order by name equal to the order by number, so file fNN is entry
    // NN + 2.
    for (int k = 0; k < 30; ++k)
        workspace.write("long/f" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".txt", "x");
    // Entries 1..31: ".." and f00..f29; 14 rows are visible, pages move by 13.
    ASSERT_EQ(lastRow(), 13);

    struct Case {
        const char* what;
        std::vector<Action> actions;
        int highlightRow;
        // First row that must be blank. The value 14 lies past the last row, 13, and so means a
        // full page.
        int emptyFromRow;
        std::string path;
    };
    // The entry chosen is the one at the top plus the highlighted row. GoEnd puts entry 19 at the
    // top, so row 12 holds entry 31, f29. PageUp then moves the top to 6, and row 12 holds entry
    // 18, f16. Five Downs and two PageDowns bring the top to 27, where only rows 0 to 4 are
    // filled, so the highlight drops from row 5 to row 4.
    const Case cases[] = {
        { "GoEnd shows the last entry on the second-last row", { Action::GoEnd }, 12, 13, "long/f29.txt" },
        { "PageDown on the last page moves the highlight onto the last entry",
            { Down, Down, Down, Down, Down, Action::PageDown, Action::PageDown }, 4, 5, "long/f29.txt" },
        { "PageDown past the end keeps the last entry", { Down, Action::PageDown, Action::PageDown, Action::PageDown },
            0, 1, "long/f29.txt" },
        { "LineDown at the last entry stays", { Action::GoEnd, Down, Down }, 12, 13, "long/f29.txt" },
        { "PageUp keeps the highlighted row", { Action::GoEnd, Action::PageUp }, 12, 14, "long/f16.txt" },
        { "PageUp stops at the first entry", { Down, Down, Action::PageDown, Action::PageUp, Action::PageUp }, 2, 14,
            "long/f01.txt" },
        { "LineDown at the last row scrolls by one entry",
            { Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down }, 13, 14,
            "long/f13.txt" },
        { "LineUp at the first row scrolls back by one entry",
            { Action::GoEnd, Up, Up, Up, Up, Up, Up, Up, Up, Up, Up, Up, Up, Up, Up }, 0, 14, "long/f15.txt" },
        { "GoStart goes back to the top", { Action::GoEnd, Action::GoStart, Down }, 1, 14, "long/f00.txt" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileBrowser browser(display);
        browser.addFilter(".txt");
        ScriptedButtons script;
        taps(script, c.actions);
        // The screen has to be checked before the Select below, which ends the call. The path
        // returned then shows that the highlighted row and the chosen entry agree.
        script.then([&] {
            EXPECT_EQ(highlightedRow(), c.highlightRow);
            EXPECT_TRUE(rowHasText(c.highlightRow));
            for (int row = c.emptyFromRow; row <= lastRow(); ++row)
                EXPECT_FALSE(rowHasText(row)) << "row " << row;
        });
        script.tap(Select);
        std::string path = "long";
        EXPECT_EQ(browser.browseFiles(path), 1);
        EXPECT_EQ(path, c.path);
    }
}

// A menu font so large that only the first row fits: every movement stays inside the listing and
// ends, and the choice is the entry shown.
TEST_F(BrowserViewTest, AFontTooLargeForTheListStillChoosesInsideTheListing)
{
    display.MenuFontSize = 180;
    // Setting the font size alone does not change the line height; the checks below need the value
    // worked out anew from it.
    display.refreshResources();
    ASSERT_GT(display.menuLineHeight, 188);
    ASSERT_EQ(lastRow(), 0);
    struct Case {
        const char* what;
        std::vector<Action> actions;
        std::string path;
    };
    // The listing has five entries, so four Downs go from ".." to "top.txt" and further ones must
    // stay there. In the last case six Ups are more than enough to reach "..", whatever the paging
    // did, and exactly four Downs lead back.
    const Case cases[] = {
        { "LineDown scrolls one entry at a time", { Down, Down, Down, Down, Down, Down }, "lib/top.txt" },
        { "GoEnd shows the last entry", { Action::GoEnd, Action::PageDown, Down }, "lib/top.txt" },
        { "paging stays inside the listing",
            { Action::PageDown, Action::PageUp, Action::GoEnd, Action::PageUp, Up, Up, Up, Up, Up, Up, Down, Down,
                Down, Down },
            "lib/top.txt" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileBrowser browser(display);
        browser.addFilter(".txt");
        browser.addFilter(".zip");
        ScriptedButtons script;
        taps(script, c.actions);
        script.tap(Select);
        std::string path = "lib";
        EXPECT_EQ(browser.browseFiles(path), 1);
        EXPECT_EQ(path, c.path);
    }
}

TEST_F(BrowserViewTest, ACallAfterTheMenuResultShowsTheStartFolderAgain)
{
    // One browser serves both calls on purpose: the second must not start from the listing, folder
    // or highlight that the first left behind.
    FileBrowser browser(display);
    browser.addFilter(".txt");
    browser.addFilter(".zip");
    const int titleW = display.logicalWidth - 6;
    const int titleH = display.menuLineHeight;
    uint64_t startTitle = 0;
    uint64_t subTitle = 0;
    {
        ScriptedButtons script;
        script.then([&] { startTitle = regionDigest(2, 2, titleW, titleH); });
        taps(script, { Down, Down, Down, Select });
        script.then([&] { subTitle = regionDigest(2, 2, titleW, titleH); });
        script.tap(Action::Menu);
        std::string path = "lib";
        ASSERT_EQ(browser.browseFiles(path), 2);
        EXPECT_EQ(path, "lib");
    }
    // Without this difference, finding the start title again in the second call would prove
    // nothing.
    EXPECT_NE(startTitle, subTitle);
    // The browser holds the listing last shown: the sub-folder's.
    EXPECT_EQ(browser.entryName(2), "inner.txt");

    ScriptedButtons script;
    script.then([&] { EXPECT_EQ(regionDigest(2, 2, titleW, titleH), startTitle); });
    // Four Downs reach "top.txt" only from the top of lib. In the sub-folder's listing they would
    // stop at "inner.txt".
    taps(script, { Down, Down, Down, Down, Select });
    std::string path = "lib";
    EXPECT_EQ(browser.browseFiles(path), 1);
    EXPECT_EQ(path, "lib/top.txt");
}

// Walks from the listing shown to the named entries one level after another: at each level the
// entry's place in the listing is looked up when the level is on screen.
void walk(ScriptedButtons& script, FileBrowser& browser, std::vector<std::string> names, size_t level = 0)
{
    // The names are copied because this runs after walk has returned. The script and the browser
    // are held by reference and must outlive the playback.
    script.then([&script, &browser, names, level] {
        auto found = std::find(browser.names.begin(), browser.names.end(), names[level]);
        if (found == browser.names.end()) {
            ADD_FAILURE() << names[level] << " is not listed";
            // Leaves the browser, so that a missing name ends in a failed test and not in a call
            // that waits for more presses.
            script.tap(Action::Exit);
            return;
        }
        script.tap(Action::GoStart);
        // Counting starts at 1 because index 0 is not shown. A name at index 1 needs no Down, and
        // one at index 4 needs three.
        for (long k = 1; k < found - browser.names.begin(); ++k)
            script.tap(Action::LineDown);
        script.tap(Action::Select);
        // Queued after the Select, so the next name is looked up in the listing which that Select
        // opens.
        if (level + 1 < names.size())
            walk(script, browser, names, level + 1);
    });
}

TEST_F(BrowserViewTest, PathsBelowTheRootStartWithTwoSlashes)
{
    const std::string folder = workspace.path().substr(std::string("/tmp/").size());
    // The walk below goes from the root through tmp straight into the workspace, so the workspace
    // must lie directly in /tmp.
    ASSERT_EQ(workspace.path(), "/tmp/" + folder);
    workspace.write("a.txt", "x");
    {
        FileBrowser browser(display);
        browser.addFilter(".txt");
        ScriptedButtons script;
        walk(script, browser, { "tmp", folder, "a.txt" });
        // The start path is kept as given and each name is joined with a slash, so "/" and "tmp"
        // become "//tmp", and "." below gives "./a.txt".
        std::string path = "/";
        EXPECT_EQ(browser.browseFiles(path), 1);
        EXPECT_EQ(path, "//tmp/" + folder + "/a.txt");
    }
    {
        FileBrowser browser(display);
        browser.offerNone = true;
        ScriptedButtons script;
        taps(script, { Action::GoEnd, Select });
        std::string path = "/";
        EXPECT_EQ(browser.browseFiles(path), 1);
        EXPECT_EQ(path, "//<None>");
    }
    {
        FileBrowser browser(display);
        browser.addFilter(".txt");
        ScriptedButtons script;
        walk(script, browser, { "a.txt" });
        std::string path = ".";
        EXPECT_EQ(browser.browseFiles(path), 1);
        EXPECT_EQ(path, "./a.txt");
    }
}

TEST_F(BrowserViewTest, FolderViewReturnsTheFolderJoinedWithSelect)
{
    const std::string folder = workspace.path().substr(std::string("/tmp/").size());
    struct Case {
        const char* what;
        std::string start;
        std::vector<std::string> walkTo;
        std::string path;
    };
    // In the last case the first ".." returns to lib and the second, at the start folder, only
    // lists lib again. The result is therefore lib/sub with no ".." in it.
    const Case cases[] = {
        { "a folder two levels below the root", "/", { "tmp", folder, "<Select>" }, "//tmp/" + folder + "/<Select>" },
        { "the start folder itself", "/", { "<Select>" }, "//<Select>" },
        { "down, up with \"..\" and down again", "lib", { "sub", "..", "..", "sub", "<Select>" }, "lib/sub/<Select>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileBrowser browser(display);
        ScriptedButtons script;
        walk(script, browser, c.walkTo);
        std::string path = c.start;
        EXPECT_EQ(browser.browseFolders(path), 1);
        EXPECT_EQ(path, c.path);
    }
    // Exit and Menu leave the path alone.
    for (Action action : { Action::Exit, Action::Menu }) {
        FileBrowser browser(display);
        ScriptedButtons script;
        // The Select here opens a folder, so the calls end away from the start folder and the
        // unchanged path means something.
        taps(script, { Down, Select, action });
        std::string path = "lib";
        EXPECT_EQ(browser.browseFolders(path), action == Action::Exit ? 0 : 2);
        EXPECT_EQ(path, "lib");
    }
}

TEST_F(BrowserViewTest, AFolderNamedLikeADocumentOpensAsAFolder)
{
    // The folder's own name passes the ".txt" filter, so it is listed among the documents.
    workspace.write("shelf/old.txt/deep.txt", "x");
    FileBrowser browser(display);
    browser.addFilter(".txt");
    ScriptedButtons script;
    script.then([&] {
        ASSERT_EQ(browser.entryName(2), "old.txt");
        // The listing marks this entry as no folder, yet the path expected below runs through it.
        // Opening an entry therefore cannot depend on this mark alone.
        EXPECT_EQ(browser.isFolder[2], 0);
    });
    taps(script, { Down, Select, Down, Select });
    std::string path = "shelf";
    EXPECT_EQ(browser.browseFiles(path), 1);
    EXPECT_EQ(path, "shelf/old.txt/deep.txt");
}

}
