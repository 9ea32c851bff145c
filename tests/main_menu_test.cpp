// The main menu (its box, wrapping highlight, results, volume keys and the settings sequence) and
// the main loop between reading and document selection, driven by scripted buttons over real
// documents, archives and lumora.cfg in a temporary working folder.

#include "TestSupport.h"

#include "input/Input.h"
#include "shell/DocumentSelection.h"
#include "shell/Globals.h"
#include "shell/MainMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>

using namespace testing_support;

namespace {

constexpr Action Up = Action::LineUp;
constexpr Action Down = Action::LineDown;
constexpr Action Select = Action::Select;

const Colour Green { 0, 255, 0 };

// The shipped configuration with some lines replaced.
std::string configWith(const std::vector<std::pair<std::string, std::string>>& settings)
{
    std::string text = shippedConfig();
    for (const auto& [key, value] : settings) {
        const std::string start = key + "=";
        size_t at = text.find("\n" + start);
        at = (text.compare(0, start.size(), start) == 0) ? 0 : at + 1;
        const size_t end = text.find('\n', at);
        text.replace(at, end - at, start + value);
    }
    return text;
}

// Where the menu's box and items lie, measured as the menu measures them.
struct MenuBox {
    int maxW;
    int x;
    int top;
    int mH;
    int itemY(int k) const { return top + k * mH + mH / 2; }
};

MenuBox expectedBox()
{
    int widest = 0;
    for (int k = 0; k < 3; ++k)
        widest = std::max(widest, display.textWidth("  " + display.labels[static_cast<size_t>(k)] + "  ", display.menuFont));
    const int mH = display.menuLineHeight;
    return { widest, (display.logicalWidth - widest) / 2, (display.logicalHeight - 4 * mH) / 2, mH };
}

// The highlighted item, told by the highlight colour in the trailing blanks of each item.
int highlightedItem(const MenuBox& box)
{
    int found = -1;
    for (int k = 0; k < 3; ++k)
        if (canvasPixel(box.x + box.maxW - 2, box.itemY(k) + box.mH / 2) == display.MenuHiBG)
            found = found == -1 ? k : -2;
    return found;
}

// Whether the browser's screen is shown: its title bar and its framed list.
bool browserShown()
{
    const int W = display.logicalWidth;
    const int H = display.logicalHeight;
    return canvasPixel(W - 10, 2 + display.menuLineHeight / 2) == display.StatBarBG && canvasPixel(2, H / 2) == display.MainFG
        && canvasPixel(3, H / 2) == display.MainBG;
}

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override { workspace.loadConfig(shippedConfig()); }

    // Fills the canvas with a colour that the menu never draws, so that the box stands out.
    static void paintCanvas() { display.fillRect(0, 0, display.logicalWidth, display.logicalHeight, Green); }

    static void taps(ScriptedButtons& script, const std::vector<Action>& actions)
    {
        for (Action action : actions)
            script.tap(action);
    }

    TempWorkspace workspace;
};

TEST_F(MainMenuTest, ResultsOfTheItemsAndOfExit)
{
    struct Case {
        const char* what;
        std::vector<Action> actions;
        int result;
    };
    const Case cases[] = {
        { "\"Select Doc\"", { Select }, 1 },
        { "\"Quit\" reached downwards", { Down, Down, Select }, -1 },
        { "\"Quit\" reached by wrapping upwards", { Up, Select }, -1 },
        { "wrapping downwards back to \"Select Doc\"", { Down, Down, Down, Select }, 1 },
        { "Exit", { Down, Action::Exit }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedButtons script;
        taps(script, c.actions);
        EXPECT_EQ(MainMenu::run(), c.result);
    }
}

// The box is drawn over the canvas as it was, as wide as the widest padded item, every item
// starting at the same x; the highlight wraps at both ends.
TEST_F(MainMenuTest, DrawsTheBoxOverTheCanvasAndWrapsTheHighlight)
{
    const std::array<std::array<std::string, 3>, 2> labelSets { {
        { "Select Doc", "Configure", "Quit" },
        { "Dokument", "Einstellungen bearbeiten", "Ende" },
    } };
    for (const auto& labels : labelSets) {
        SCOPED_TRACE(labels[1]);
        for (size_t k = 0; k < 3; ++k)
            display.labels[k] = labels[k];
        const MenuBox box = expectedBox();
        paintCanvas();
        ScriptedButtons script;
        script.then([&] {
            EXPECT_EQ(highlightedItem(box), 0);
            const int middle = box.top + 2 * box.mH;
            EXPECT_EQ(canvasPixel(box.x - 2, middle), Green);
            EXPECT_EQ(canvasPixel(box.x - 1, middle), display.MainFG);
            EXPECT_EQ(canvasPixel(box.x + 6, box.top + 5), display.MainBG);
            EXPECT_EQ(canvasPixel(box.x + box.maxW - 6, box.top + 5), display.MainBG);
            EXPECT_EQ(canvasPixel(box.x + box.maxW + 2, middle), Green);
            EXPECT_EQ(canvasPixel(5, 5), Green);
            // The highlight of the first item starts at the box's left edge.
            EXPECT_EQ(canvasPixel(box.x, box.itemY(0) + box.mH / 2), display.MenuHiBG);
        });
        const std::pair<Action, int> moves[] = { { Up, 2 }, { Up, 1 }, { Up, 0 }, { Down, 1 }, { Down, 2 }, { Down, 0 } };
        for (const auto& [action, item] : moves) {
            script.tap(action);
            script.then([&box, item = item] {
                EXPECT_EQ(highlightedItem(box), item);
                EXPECT_EQ(canvasPixel(box.x, box.itemY(item) + box.mH / 2), display.MenuHiBG);
            });
        }
        script.tap(Action::Exit);
        EXPECT_EQ(MainMenu::run(), 0);
    }
}

TEST_F(MainMenuTest, VolumeKeysLeaveTheMenuOpenWithTheSameHighlight)
{
    const MenuBox box = expectedBox();
    audioPlayer.volume = 50;
    ScriptedButtons script;
    script.tap(Down);
    for (Action action : { Action::VolUp, Action::VolUp, Action::VolDown }) {
        script.tap(action);
        script.then([&] { EXPECT_EQ(highlightedItem(box), 1); });
    }
    script.then([] { EXPECT_EQ(audioPlayer.volume, 55); });
    script.tap(Action::Exit);
    StderrCapture capture; // the sound card's mixer may be missing on this machine
    EXPECT_EQ(MainMenu::run(), 0);
}

// The player view covers the whole canvas; leaving it comes back to the menu, drawn again over the
// player's picture with the same item highlighted.
TEST_F(MainMenuTest, ThePlayerViewReturnsToTheMenu)
{
    const MenuBox box = expectedBox();
    const int middle = display.logicalHeight / 2;
    ScriptedButtons script;
    script.tap(Down).tap(Down);
    script.tap(Action::Player);
    script.then([&] {
        EXPECT_EQ(canvasPixel(3, middle), display.MainFG); // the player's frame
        EXPECT_EQ(highlightedItem(box), -1);
    });
    script.tap(Action::Exit);
    script.then([&] {
        EXPECT_EQ(canvasPixel(3, middle), display.MainFG);
        EXPECT_EQ(highlightedItem(box), 2);
    });
    script.tap(Select);
    EXPECT_EQ(MainMenu::run(), -1);
}

// A menu font taller than a quarter of the screen puts the box's top above the canvas.
TEST_F(MainMenuTest, ABoxTallerThanTheCanvasIsDrawnClipped)
{
    display.MenuFontSize = 150;
    display.refreshResources();
    const MenuBox box = expectedBox();
    ASSERT_LT(box.top, 0);
    paintCanvas();
    ScriptedButtons script;
    script.then([&] {
        EXPECT_NE(canvasPixel(0, 0), Green);
        EXPECT_NE(canvasPixel(display.logicalWidth - 1, display.logicalHeight - 1), Green);
    });
    taps(script, { Down, Down, Select });
    EXPECT_EQ(MainMenu::run(), -1);
}

// "Configure" reads lumora.cfg into the editor, lets it run, writes the file back and reloads
// every setting from it, whatever was changed in memory.
TEST_F(MainMenuTest, ConfigureReloadsTheSettingsFromTheFile)
{
    workspace.write("music/song.mp3", "not really music");
    workspace.write("lumora.cfg", configWith({ { "Rotate", "90" }, { "KeyDelay", "700" }, { "AudioBase", "\"music\"" } }));
    display.MainFontSize = 30;
    audioPlayer.playlist.clear();
    ScriptedButtons script;
    taps(script, { Down, Select, Action::Exit });
    EXPECT_EQ(MainMenu::run(), 0);
    EXPECT_EQ(display.Rotate, 90);
    EXPECT_EQ(display.logicalWidth, 240);
    EXPECT_EQ(display.logicalHeight, 320);
    EXPECT_EQ(display.MainFontSize, 10);
    EXPECT_EQ(input.KeyDelay, 700);
    EXPECT_NE(workspace.read("lumora.cfg").find("\nRotate=90\n"), std::string::npos);
    // The music folder is scanned again.
    EXPECT_EQ(audioPlayer.playlist, (std::vector<std::string> { "music/song.mp3" }));
}

// The main loop between reading and selection, over a small library:
// "..", "[tales.zip]", "other.txt", "story.txt" in the browser on "lib".
class MainLoopTest : public MainMenuTest {
protected:
    void SetUp() override
    {
        workspace.write("lib/story.txt", "Once upon a time.\nThe end.\n");
        workspace.write("lib/other.txt", "Another document.\n");
        writeZip(workspace.path() + "/lib/tales.zip", { { "ch1.txt", "Chapter one.\n" }, { "ch2.txt", "Chapter two.\n" } });
    }

    void start(const std::string& currentFile)
    {
        workspace.loadConfig(configWith({ { "DocBase", "\"lib\"" }, { "CurrentFile", "\"" + currentFile + "\"" } }));
    }

    std::string storedCurrentFile() const
    {
        const std::string text = workspace.read("lumora.cfg");
        const size_t at = text.find("\nCurrentFile=");
        if (at == std::string::npos)
            return "<missing>";
        const size_t begin = at + 1;
        return text.substr(begin, text.find('\n', begin) - begin);
    }

    // The reading view is on screen: no browser, no menu.
    static auto expectReading()
    {
        return [] { EXPECT_FALSE(browserShown()); };
    }
    static auto expectBrowser()
    {
        return [] { EXPECT_TRUE(browserShown()); };
    }

    // Menu and "Quit", from the reading view or the browser.
    static void quitThroughMenu(ScriptedButtons& script)
    {
        script.tap(Action::Menu).tap(Up).tap(Select);
    }
};

TEST_F(MainLoopTest, QuitFromTheReadingViewEndsWithoutShowingTheBrowser)
{
    start("lib/story.txt");
    ScriptedButtons script;
    script.then(expectReading());
    quitThroughMenu(script);
    // A browser shown after "Quit" would poll past the end of the script and throw.
    EXPECT_NO_THROW(runMainLoop());
    EXPECT_EQ(script.remaining(), 1u); // only the release after the last tap is left
    EXPECT_EQ(display.CurrentFile, "lib/story.txt");
}

TEST_F(MainLoopTest, SelectDocInTheBrowserStaysInTheBrowserAndQuitEnds)
{
    start("");
    ScriptedButtons script;
    script.then(expectBrowser());
    script.tap(Action::Menu);
    script.then([] { EXPECT_EQ(highlightedItem(expectedBox()), 0); });
    script.tap(Select); // "Select Doc"
    script.then(expectBrowser());
    script.tap(Down).tap(Action::Menu).tap(Action::Exit); // the menu left with Exit: browsing goes on
    script.then(expectBrowser());
    quitThroughMenu(script);
    EXPECT_NO_THROW(runMainLoop());
    EXPECT_EQ(script.remaining(), 1u); // only the release after the last tap is left
    EXPECT_EQ(storedCurrentFile(), "CurrentFile=\"\"");
}

// Start on nothing, choose a document, read, "Select Doc", choose an archive member, read, "Quit".
TEST_F(MainLoopTest, ChoosesReadsAndChoosesAgainStoringEachChoice)
{
    start("");
    ScriptedButtons script;
    script.then(expectBrowser());
    script.tap(Down).tap(Down).tap(Down).tap(Select); // story.txt
    script.then(expectReading());
    script.then([this] {
        EXPECT_EQ(display.CurrentFile, "lib/story.txt");
        EXPECT_EQ(storedCurrentFile(), "CurrentFile=\"lib/story.txt\"");
    });
    script.tap(Action::Menu).tap(Select); // "Select Doc"
    script.then(expectBrowser());
    script.tap(Down).tap(Select).tap(Down).tap(Down).tap(Select); // tales.zip, ch2.txt
    script.then(expectReading());
    quitThroughMenu(script);
    EXPECT_NO_THROW(runMainLoop());
    EXPECT_EQ(script.remaining(), 1u); // only the release after the last tap is left
    EXPECT_EQ(display.CurrentFile, "lib/tales.zip/ch2.txt");
    EXPECT_EQ(storedCurrentFile(), "CurrentFile=\"lib/tales.zip/ch2.txt\"");
    ASSERT_FALSE(document.lines.empty());
    EXPECT_EQ(document.lines[0], "Chapter two.");
}

// Leaving the document and then the browser ends the program; the file still names the document,
// so the next start opens it again.
TEST_F(MainLoopTest, LeavingTheDocumentAndTheBrowserKeepsTheStoredDocument)
{
    start("lib/story.txt");
    {
        ScriptedButtons script;
        script.then(expectReading());
        script.tap(Action::Exit);
        script.then(expectBrowser());
        script.tap(Action::Exit);
        EXPECT_NO_THROW(runMainLoop());
        EXPECT_EQ(script.remaining(), 1u);
    }
    EXPECT_EQ(display.CurrentFile, "");
    EXPECT_EQ(storedCurrentFile(), "CurrentFile=\"lib/story.txt\"");
    display.loadSettings();
    ScriptedButtons script;
    script.then(expectReading());
    quitThroughMenu(script);
    EXPECT_NO_THROW(runMainLoop());
    EXPECT_EQ(script.remaining(), 1u); // only the release after the last tap is left
}

TEST_F(MainLoopTest, AMissingCurrentFileShowsTheBrowserFirst)
{
    for (const char* missing : { "lib/gone.txt", "lib/gone.zip/ch1.txt" }) {
        SCOPED_TRACE(missing);
        start(missing);
        ScriptedButtons script;
        script.then(expectBrowser());
        script.tap(Action::Exit);
        EXPECT_NO_THROW(runMainLoop());
        EXPECT_EQ(script.remaining(), 1u);
    }
}

// A chosen document that vanished before it was opened yields no lines: the reading view hands
// back to the browser at once.
TEST_F(MainLoopTest, AChosenDocumentThatVanishedLeadsBackToTheBrowser)
{
    start("");
    ScriptedButtons script;
    script.tap(Down).tap(Down);
    script.then([this] { std::remove((workspace.path() + "/lib/other.txt").c_str()); });
    script.tap(Select);
    script.then(expectBrowser());
    script.tap(Action::Exit);
    EXPECT_NO_THROW(runMainLoop());
    EXPECT_EQ(script.remaining(), 1u); // only the release after the last tap is left
    EXPECT_EQ(display.CurrentFile, "");
}

// A file whose name holds a line break can be chosen and read, but it is not stored in
// lumora.cfg, which keeps one setting per line.
TEST_F(MainLoopTest, ANameWithALineBreakIsReadButNotStored)
{
    workspace.write("lib/bad\nname.txt", "Odd name.\n");
    start("");
    StderrCapture capture;
    ScriptedButtons script;
    script.tap(Down).tap(Down).tap(Select); // "..", tales.zip, then "bad\nname.txt" sorts first
    script.then(expectReading());
    quitThroughMenu(script);
    EXPECT_NO_THROW(runMainLoop());
    EXPECT_EQ(script.remaining(), 1u); // only the release after the last tap is left
    capture.text();
    EXPECT_EQ(display.CurrentFile, "lib/bad\nname.txt");
    EXPECT_EQ(storedCurrentFile(), "CurrentFile=\"\"");
    const std::string text = workspace.read("lumora.cfg");
    const std::string shipped = shippedConfig();
    EXPECT_EQ(text.find("name.txt"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(shipped.begin(), shipped.end(), '\n'));
}

}
