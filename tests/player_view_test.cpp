// The player view on the dummy video driver: its frame, the list window, the state line, the
// transport buttons and the volume meter, and what its buttons do to the running player.

#include "FakePlayer.h"
#include "TestSupport.h"

#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace {

const Colour White { 255, 255, 255 };  // MainFG of the shipped configuration
const Colour Black { 0, 0, 0 };        // MainBG
const Colour Red { 255, 0, 0 };        // StatBarBG
const Colour Lilac { 128, 128, 255 };  // MenuHiBG

// The shipped configuration, with LineDown on its own button (it shares Right's by default, and
// Right is asked first in the view).
std::string configWithOwnLineDown(const std::string& extra = "")
{
    std::string config = shippedConfig();
    const std::string from = "LineDown=\"6\"";
    size_t at = config.find(from);
    if (at != std::string::npos)
        config.replace(at, from.size(), "LineDown=\"4\"");
    return config + extra;
}

// The right edge of what is drawn in a band of rows, left of the given column: the last column
// holding a pixel other than the background.
int rightmostInk(int top, int height, int limit, const Colour& background)
{
    int right = -1;
    for (int x = 0; x < limit; ++x)
        if (countCanvasPixelsOtherThan(x, top, 1, height, background) > 0)
            right = x;
    return right;
}

// Presses the action's button to leave the view; the view returns before any release is polled.
void leaveWith(ScriptedButtons& script, Action action)
{
    const ButtonPair& pair = input.binding(action).pairs[0];
    std::vector<ButtonCode> codes { pair.first };
    if (pair.second != NoButton)
        codes.push_back(pair.second);
    script.hold(codes);
}

class PlayerViewTest : public ::testing::Test {
protected:
    void SetUp() override { workspace.loadConfig(configWithOwnLineDown()); }
    void TearDown() override
    {
        audioPlayer.stop();
        audioPlayer.playlist.clear();
        audioPlayer.currentIndex = 0;
        audioPlayer.paused = false;
    }
    int W() const { return display.logicalWidth; }
    int H() const { return display.logicalHeight; }
    int buttonX(int icon) const { return (icon + 1) * (W() / 5) - 10; }
    int buttonY() const { return H() - 29; }
    // The colour of a transport button's face, beside its icon.
    Colour buttonFace(int icon) const { return canvasPixel(buttonX(icon) + 2, buttonY() + 10); }
    // The right edge of the state line's text.
    int stateLineEnd() const { return rightmostInk(H() - 52, display.menuLineHeight, W() - 50, Black); }
    int expectedEnd(const std::string& text) const { return 8 + display.textWidth(text, display.menuFont) - 1; }

    TempWorkspace workspace;
    FakePlayer player { workspace.path() };
};

TEST_F(PlayerViewTest, FrameButtonsAndMeterStandWhereTheyBelong)
{
    audioPlayer.volume = 40;
    ScriptedButtons script;
    script.then([&] {
        // The list frame: a MainFG border one pixel wide around the MainBG inside (a rounded
        // rectangle covers one column and one row more than its width and height).
        EXPECT_EQ(canvasPixel(2, H() / 2), Black);
        EXPECT_EQ(canvasPixel(3, H() / 2), White);
        EXPECT_EQ(canvasPixel(4, H() / 2), Black);
        EXPECT_EQ(canvasPixel(W() - 3, H() / 2), White);
        EXPECT_EQ(canvasPixel(W() - 4, H() / 2), Black);
        EXPECT_EQ(canvasPixel(W() / 2, 3), White);
        EXPECT_EQ(canvasPixel(W() / 2, H() - 53), White);
        EXPECT_EQ(canvasPixel(W() / 2, H() - 54), Black);
        EXPECT_EQ(canvasPixel(W() / 2, H() - 52), Black);
        // The empty playlist still marks row 0.
        EXPECT_EQ(canvasPixel(W() / 2, 5 + display.menuLineHeight / 2), Red);
        EXPECT_EQ(canvasPixel(W() / 2, 5 + display.menuLineHeight + display.menuLineHeight / 2), Black);
        // Play highlighted, pause and stop not.
        EXPECT_EQ(buttonFace(0), Lilac);
        EXPECT_EQ(buttonFace(1), Red);
        EXPECT_EQ(buttonFace(2), Red);
    });
    leaveWith(script, Action::Exit);
    audioPlayer.showPlayer();
    EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(PlayerViewTest, ButtonIconsAreDrawnInMainForeground)
{
    struct Probe {
        int icon;
        int dx, dy;
        bool inked;
    };
    const Probe probes[] = {
        { 0, 6, 4, true },    // the play triangle's first column
        { 0, 6, 15, true },
        { 0, 6, 3, false },
        { 0, 12, 7, true },   // narrowing towards its tip
        { 0, 12, 12, true },
        { 0, 12, 6, false },
        { 0, 12, 13, false },
        { 0, 16, 9, true },   // the tip
        { 0, 16, 8, false },
        { 0, 17, 9, false },
        { 1, 5, 5, true },    // the pause bars
        { 1, 8, 15, true },
        { 1, 10, 10, false },
        { 1, 12, 10, true },
        { 1, 16, 10, false },
        { 2, 5, 5, true },    // the stop square
        { 2, 15, 15, true },
        { 2, 16, 10, false },
        { 2, 10, 16, false },
    };
    display.clear();
    for (int icon = 0; icon < 3; ++icon)
        audioPlayer.drawButton(icon, 40 * icon + 10, 50, icon == 1 ? AudioPlayer::Highlight::On : AudioPlayer::Highlight::Off);
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << "icon " << p.icon << " at " << p.dx << "," << p.dy);
        Colour face = p.icon == 1 ? Lilac : Red;
        EXPECT_EQ(canvasPixel(40 * p.icon + 10 + p.dx, 50 + p.dy), p.inked ? White : face);
    }
    // The rounded face starts at the button's corner and is drawn 20 pixels across.
    EXPECT_EQ(canvasPixel(10, 50 + 10), Red);
    EXPECT_EQ(canvasPixel(10 - 1, 50 + 10), Black);
    EXPECT_EQ(canvasPixel(10 + 10, 50), Red);
    EXPECT_EQ(canvasPixel(10 + 10, 50 - 1), Black);
    EXPECT_EQ(canvasPixel(10 + 19, 50 + 10), Red);
}

TEST_F(PlayerViewTest, HighlightStopsAtPlayAndAtStop)
{
    ScriptedButtons script;
    auto expectHighlighted = [&](int which) {
        script.then([&, which] {
            for (int icon = 0; icon < 3; ++icon)
                EXPECT_EQ(buttonFace(icon), icon == which ? Lilac : Red) << "button " << icon << " expecting " << which;
        });
    };
    script.tap(Action::Left);
    expectHighlighted(0);
    script.tap(Action::Right);
    expectHighlighted(1);
    script.tap(Action::Right);
    expectHighlighted(2);
    script.tap(Action::Right);
    expectHighlighted(2);
    script.tap(Action::Left);
    expectHighlighted(1);
    leaveWith(script, Action::Player);
    audioPlayer.showPlayer();
    EXPECT_EQ(script.remaining(), 0u);
}

// With 10 rows and entry 12 current, rows show entries 3..12 and the last row is marked. Every
// entry's name has its own width, so the right edge of a row's text tells which entry it shows;
// the names of the first rows are too long for the list and are cut 4 pixels from the right edge.
TEST_F(PlayerViewTest, ListWindowKeepsTheCurrentEntryOnTheLastRow)
{
    workspace.loadConfig(configWithOwnLineDown("MenuFontSize=15\n"));
    const int rowHeight = display.menuLineHeight;
    ASSERT_EQ((H() - 51) / rowHeight, 10);
    auto name = [](int entry) { return std::string(static_cast<size_t>(2 * (14 - entry)), 'W') + ".mp3"; };
    for (int entry = 0; entry < 14; ++entry)
        audioPlayer.playlist.push_back("/WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW/" + name(entry));
    audioPlayer.currentIndex = 12;
    ASSERT_GT(8 + display.textWidth(name(3), display.menuFont), W());

    ScriptedButtons script;
    script.then([&] {
        int cut = 0;
        for (int r = 0; r < 10; ++r) {
            SCOPED_TRACE(r);
            const int y = r * rowHeight + 5;
            const Colour background = r == 9 ? Red : Black;
            int width = display.textWidth(name(3 + r), display.menuFont);
            if (8 + width <= W() - 8) {
                EXPECT_EQ(canvasPixel(W() - 8, y + rowHeight / 2), background);
                EXPECT_NEAR(rightmostInk(y + 1, rowHeight - 2, W() - 8, background), 8 + width - 1, 1);
            } else {
                // Ink runs up to the cut and not past it (the rows clear of the frame's corner).
                EXPECT_GT(countCanvasPixelsOtherThan(W() - 24, y + 1, 20, rowHeight - 2, Black), 0);
                EXPECT_EQ(countCanvasPixelsOtherThan(W() - 4, y + 3, 1, rowHeight - 6, Black), 0);
                ++cut;
            }
        }
        EXPECT_GT(cut, 0);
    });
    leaveWith(script, Action::Exit);
    audioPlayer.showPlayer();
    EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(PlayerViewTest, VolumeMeterLightsOneBarPerTenSteps)
{
    struct Case {
        int volume;
        int lit;
    };
    const Case cases[] = { { 0, 0 }, { 1, 1 }, { 40, 4 }, { 41, 5 }, { 70, 7 }, { 71, 8 }, { 100, 8 } };
    const int fromRight[] = { 45, 40, 35, 30, 25, 20, 15, 10 };
    const int top[] = { 22, 24, 27, 29, 32, 34, 37, 39 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        audioPlayer.volume = c.volume;
        display.clear();
        audioPlayer.drawVolumeMeter();
        for (int bar = 0; bar < 8; ++bar) {
            const int x = W() - fromRight[bar];
            const Colour colour = bar < c.lit ? Lilac : White;
            EXPECT_EQ(countCanvasPixels(x, H() - top[bar], 3, top[bar] - 16, colour), 3 * (top[bar] - 16)) << "bar " << bar;
            // Nothing above the bar, nothing on the row it ends at, nothing beside it.
            EXPECT_EQ(canvasPixel(x + 1, H() - top[bar] - 1), Black);
            EXPECT_EQ(canvasPixel(x + 1, H() - 16), Black);
            EXPECT_EQ(canvasPixel(x + 3, H() - 17), Black);
        }
    }
}

// Select on the highlighted button plays, pauses, resumes and stops, and the state line says so
// with the labels of the language.
TEST_F(PlayerViewTest, TransportButtonsSteerThePlayerAndTheStateLineFollows)
{
    display.labels[17] = "Pausiert";
    display.labels[18] = "Spielt";
    display.labels[19] = "Angehalten";
    workspace.write("music/a.mp3", "x");
    audioPlayer.scanFolder(workspace.path() + "/music");

    ScriptedButtons script;
    auto expectState = [&](const std::string& text) {
        script.then([&, text] { EXPECT_NEAR(stateLineEnd(), expectedEnd(text), 1) << text; });
    };
    expectState("Angehalten");
    script.tap(Action::Right).tap(Action::Select); // pause while stopped: nothing
    expectState("Angehalten");
    script.tap(Action::Left).tap(Action::Select);  // play
    script.then([&] { EXPECT_TRUE(player.waitFor("ready", 1)); });
    expectState("Spielt...");
    script.tap(Action::Select);                     // play while playing: nothing
    script.tap(Action::Right).tap(Action::Select);  // pause
    expectState("Pausiert...");
    script.tap(Action::Select);                     // pause while paused: nothing
    expectState("Pausiert...");
    script.tap(Action::Left).tap(Action::Select);   // resume
    expectState("Spielt...");
    script.then([&] { EXPECT_TRUE(player.waitFor("got", 2)); });
    script.tap(Action::Right).tap(Action::Right).tap(Action::Select); // stop
    expectState("Angehalten");
    leaveWith(script, Action::Exit);
    audioPlayer.showPlayer();
    EXPECT_EQ(script.remaining(), 0u);

    EXPECT_FALSE(audioPlayer.playing);
    EXPECT_EQ(player.starts().size(), 1u);
    EXPECT_EQ(player.linesOf("got"), (std::vector<std::string> { "pause", "pause" }));
    EXPECT_FALSE(processExists(player.latestPid()));
}

// With no player installed, Play leaves the state line at "Stopped" (not "Playing..." for ever)
// and one line on the error stream says why.
TEST_F(PlayerViewTest, AMissingPlayerLeavesTheMusicStopped)
{
    display.labels[19] = "Angehalten";
    workspace.write("music/a.mp3", "x");
    audioPlayer.scanFolder(workspace.path() + "/music");
    AudioPlayer::setPlayerPath(workspace.path() + "/no-such-player");
    StderrCapture errors;

    ScriptedButtons script;
    script.tap(Action::Select); // play
    script.then([&] { EXPECT_NEAR(stateLineEnd(), expectedEnd("Angehalten"), 1); });
    script.tap(Action::Right).tap(Action::Select); // pause: nothing to pause
    script.then([&] { EXPECT_NEAR(stateLineEnd(), expectedEnd("Angehalten"), 1); });
    leaveWith(script, Action::Exit);
    audioPlayer.showPlayer();
    EXPECT_EQ(script.remaining(), 0u);
    AudioPlayer::setPlayerPath(player.scriptPath());
    const std::string told = errors.text();
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
}

// The state line shows what the player does. A pause that no player read (this one is still
// starting and has not opened the pipe) changes nothing; a step through the player's own
// playlist makes a paused player play on, and the line says so.
TEST_F(PlayerViewTest, TheStateLineFollowsWhatThePlayerWasTold)
{
    display.labels[17] = "Pausiert";
    display.labels[18] = "Spielt";
    workspace.write("music/a-deaf.mp3", "x");
    workspace.write("music/b.mp3", "x");
    audioPlayer.scanFolder(workspace.path() + "/music");

    ScriptedButtons script;
    auto expectState = [&](const std::string& text, bool paused) {
        script.then([&, text, paused] {
            EXPECT_NEAR(stateLineEnd(), expectedEnd(text), 1) << text;
            EXPECT_EQ(audioPlayer.paused, paused) << text;
        });
    };
    script.tap(Action::Select);                    // plays the player that never reads
    script.then([&] { EXPECT_TRUE(player.waitFor("deaf", 1)); });
    script.tap(Action::Right).tap(Action::Select); // pause: nobody to hear it
    expectState("Spielt...", false);
    script.tap(Action::LineDown);                  // the next entry, whose player reads
    script.then([&] { EXPECT_TRUE(player.waitFor("ready", 1)); });
    script.tap(Action::Select);                    // pause
    expectState("Pausiert...", true);
    script.tap(Action::PageDown);                  // the player's next track plays
    expectState("Spielt...", false);
    script.tap(Action::Select);                    // pause again
    script.tap(Action::PageUp);
    expectState("Spielt...", false);
    leaveWith(script, Action::Exit);
    audioPlayer.showPlayer();
    EXPECT_EQ(script.remaining(), 0u);

    ASSERT_TRUE(player.waitFor("got", 4));
    EXPECT_EQ(player.linesOf("got"), (std::vector<std::string> { "pause", "pt_step +1", "pause", "pt_step -1" }));
}

// LineUp and LineDown move the current entry with wrapping and restart the player while
// playing; PageUp and PageDown step the player's own playlist. Leaving the view keeps the music.
TEST_F(PlayerViewTest, EntryAndTrackStepsWhilePlaying)
{
    for (const char* file : { "a.mp3", "b.mp3", "c.mp3" })
        workspace.write(std::string("music/") + file, "x");
    const std::string music = workspace.path() + "/music";
    audioPlayer.scanFolder(music);

    ScriptedButtons script;
    script.tap(Action::LineUp); // stopped: only the highlight moves
    script.then([&] {
        EXPECT_EQ(audioPlayer.currentIndex, 2);
        EXPECT_TRUE(player.logLines().empty());
        EXPECT_EQ(canvasPixel(W() - 8, 2 * display.menuLineHeight + 5 + 3), Red);
    });
    script.tap(Action::Select);   // plays c.mp3
    script.then([&] { EXPECT_TRUE(player.waitFor("ready", 1)); });
    script.tap(Action::LineDown); // wraps to a.mp3 and restarts
    script.then([&] {
        EXPECT_TRUE(player.waitFor("ready", 2));
        EXPECT_EQ(audioPlayer.currentIndex, 0);
    });
    script.tap(Action::LineUp);   // wraps back to c.mp3
    script.then([&] { EXPECT_TRUE(player.waitFor("ready", 3)); });
    script.tap(Action::PageDown).tap(Action::PageUp);
    script.then([&] { EXPECT_TRUE(player.waitFor("got", 2)); });
    leaveWith(script, Action::Exit);
    audioPlayer.showPlayer();
    EXPECT_EQ(script.remaining(), 0u);

    EXPECT_TRUE(audioPlayer.playing);
    EXPECT_TRUE(processExists(player.latestPid()));
    std::vector<std::string> played;
    for (const auto& arguments : player.starts())
        played.push_back(arguments.back());
    EXPECT_EQ(played, (std::vector<std::string> { music + "/c.mp3", music + "/a.mp3", music + "/c.mp3" }));
    EXPECT_EQ(player.linesOf("got"), (std::vector<std::string> { "pt_step +1", "pt_step -1" }));
}

// The view keeps the music going: a track that ends by itself is followed by the next one while
// the view is open.
TEST_F(PlayerViewTest, TheViewMovesOnWhenATrackEnds)
{
    workspace.write("music/a-ends.mp3", "x");
    workspace.write("music/b.mp3", "x");
    audioPlayer.scanFolder(workspace.path() + "/music");
    ScriptedButtons script;
    script.tap(Action::Select);
    script.then([&] {
        ASSERT_TRUE(player.waitFor("ready", 1));
        // Wait until the first player has quit (it is our child: look without reaping it).
        pid_t pid = player.latestPid();
        siginfo_t info {};
        for (int tries = 0; tries < 5000; ++tries) {
            info.si_pid = 0;
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
                break;
            usleep(1000);
        }
    });
    script.idle();
    script.then([&] {
        EXPECT_TRUE(player.waitFor("ready", 2));
        EXPECT_EQ(audioPlayer.currentIndex, 1);
        EXPECT_TRUE(audioPlayer.playing);
    });
    leaveWith(script, Action::Exit);
    audioPlayer.showPlayer();
    EXPECT_EQ(script.remaining(), 0u);
}

}
