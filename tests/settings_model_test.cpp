// The settings model: the built-in defaults, the full reset at the start of every load, and the
// limits applied at its end.

#include "SettingsDump.h"
#include "TestSupport.h"

#include "display/Display.h"
#include "input/Input.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Loads short configuration texts into the global display and input objects, then checks them
// either field by field or as one text dump compared with the dump of the defaults. Those globals
// outlive a single test, so each test loads the configuration it needs before reading them. The
// checks cover the defaults themselves, the return to them on every load, and which values are
// limited and which are kept as read.
class SettingsModelTest : public ::testing::Test {
protected:
    TempWorkspace workspace;
};

TEST_F(SettingsModelTest, DefaultsAreTheBuiltInValues)
{
    // An empty text sets no key, so everything checked below comes from the defaults alone.
    workspace.loadConfig("");
    EXPECT_EQ(display.MainFont, "Vera.ttf");
    EXPECT_EQ(display.MainFontSize, 10);
    EXPECT_EQ(display.MainFontBold, 0);
    EXPECT_EQ(display.MenuFont, "arial.ttf");
    EXPECT_EQ(display.MenuFontSize, 12);
    EXPECT_EQ(display.MenuFontBold, 0);
    EXPECT_EQ(display.MainFG, (Colour { 255, 255, 255 }));
    EXPECT_EQ(display.MainBG, (Colour { 0, 0, 0 }));
    EXPECT_EQ(display.StatBarBG, (Colour { 255, 0, 0 }));
    EXPECT_EQ(display.MenuHiBG, (Colour { 128, 128, 255 }));
    EXPECT_EQ(display.Rotate, 0);
    EXPECT_EQ(display.CurrentFile, "");
    EXPECT_EQ(display.DocBase, "/");
    EXPECT_EQ(display.AudioBase, "/");
    EXPECT_EQ(display.Background, "");
    EXPECT_EQ(display.JustifyText, 0);
    EXPECT_EQ(display.FixGutenburg, 0);
    EXPECT_EQ(display.ScrollBarPos, 1);
    EXPECT_EQ(display.ConvertExtended, 0);
    EXPECT_EQ(display.Language, "");
    EXPECT_EQ(display.rightToLeft, 0);
    EXPECT_EQ(display.labels[0], "Select Doc");
    EXPECT_EQ(display.labels[5], "Select colour element");
    EXPECT_EQ(display.labels[16], "Error");
    EXPECT_EQ(display.labels[20], "Please wait");
    EXPECT_EQ(display.labels[23], "Right");
    EXPECT_EQ(display.labels[24], "Go to\u2026");
    EXPECT_EQ(display.labels[28], "Encoding\u2026");
    EXPECT_EQ(input.KeyDelay, 1000);
    EXPECT_EQ(input.KeyRepeat, 300);
    EXPECT_EQ(input.LCDShutOff, 120);
    EXPECT_EQ(input.Speed, 200);
    EXPECT_EQ(input.minSpeed, 50);

    // Each action has three pairs of button codes, printed in order as (first,second), and 19
    // stands for no button. So "(2,19)(19,19)(19,19)" is button 2 alone with two unused
    // alternatives, while Player's "(16,17)" needs both buttons that VolUp and VolDown use singly.
    const struct {
        Action action;
        const char* pairs;
    } bindings[] = {
        { Action::Left, "(2,19)(19,19)(19,19)" },
        { Action::Right, "(6,19)(19,19)(19,19)" },
        { Action::LineUp, "(0,19)(19,19)(19,19)" },
        { Action::LineDown, "(6,19)(19,19)(19,19)" },
        { Action::PageUp, "(15,19)(19,19)(19,19)" },
        { Action::PageDown, "(14,19)(19,19)(19,19)" },
        { Action::Select, "(13,19)(19,19)(19,19)" },
        { Action::Exit, "(8,19)(19,19)(19,19)" },
        { Action::Menu, "(9,19)(19,19)(19,19)" },
        { Action::Player, "(16,17)(19,19)(19,19)" },
        { Action::VolUp, "(16,19)(19,19)(19,19)" },
        { Action::VolDown, "(17,19)(19,19)(19,19)" },
        { Action::GoStart, "(11,18)(19,19)(19,19)" },
        { Action::GoEnd, "(10,18)(19,19)(19,19)" },
        { Action::Hibernate, "(12,18)(19,19)(19,19)" },
        { Action::Navigate, "(12,19)(19,19)(19,19)" },
    };
    for (const auto& b : bindings)
        EXPECT_EQ(bindingPairs(b.action), b.pairs) << actionName(b.action);
}

// The shipped file holds every key with its default, so loading it changes nothing; a missing
// file loads the defaults too.
TEST_F(SettingsModelTest, ShippedFileAndMissingFileBothGiveTheDefaults)
{
    const std::string defaults = dumpDefaults();
    workspace.loadConfig(shippedConfig());
    EXPECT_EQ(dumpSettings(), defaults);
    // This case needs the file to be absent, so the load is called directly instead of through
    // loadConfig, which takes a text to load.
    std::remove("lumora.cfg");
    display.loadSettings();
    EXPECT_EQ(dumpSettings(), defaults);
}

TEST_F(SettingsModelTest, LineDownDefaultsToTheRightButtonAndNothingUsesJoystickDown)
{
    workspace.loadConfig("");
    EXPECT_EQ(input.binding(Action::LineDown).pairs[0].first, 6);
    // Both halves of all three pairs are checked for every action, so code 4 would also be found
    // as the second button of a chord.
    for (int a = 0; a < ActionCount; ++a)
        for (const ButtonPair& pair : input.bindings[a].pairs) {
            EXPECT_NE(pair.first, 4) << actionName(static_cast<Action>(a));
            EXPECT_NE(pair.second, 4) << actionName(static_cast<Action>(a));
        }

    // Holding Right arrow alone fires both Right and LineDown.
    ScriptedButtons script;
    // One step for each of the two polls below: button 6 is held at both, and each action is asked
    // about after its own poll.
    script.hold({ 6 }).hold({ 6 });
    input.poll();
    EXPECT_TRUE(input.triggered(Action::LineDown));
    input.releaseAll();
    input.poll();
    EXPECT_TRUE(input.triggered(Action::Right));
}

// Every load starts from the defaults: what an earlier load set does not survive a load of a
// file that lacks it.
TEST_F(SettingsModelTest, EveryLoadStartsAfreshFromTheDefaults)
{
    // The language file has to exist before the load that names it.
    workspace.write("fr.lng", "X\nChoisir\n");
    // Each value here differs from its default, and Player fills all three pairs, so a leftover
    // second or third pair would show after the next load.
    workspace.loadConfig("MainFontSize=14\nMainFG=\"102030\"\nPlayer=\"1+2,3+4,5+6\"\nKeyDelay=5\n"
                         "Language=\"fr.lng\"\nRotate=90\nCurrentFile=\"a.txt\"\nSpeed=120\n");
    // If this first load had not taken effect, finding the defaults later would prove nothing, so
    // the test stops here.
    ASSERT_EQ(display.MainFontSize, 14);
    ASSERT_EQ(bindingPairs(Action::Player), "(1,2)(3,4)(5,6)");

    const std::string defaults = dumpDefaults();
    workspace.loadConfig("Player=\"7\"\nCurrentFile=\"a.txt\"\n");
    std::string expected = defaults;
    // The lengths must match the replaced text: 7 characters for "Player=" and 7 for each of three
    // pairs make 28. The 13 below includes the line break, so only an empty CurrentFile entry
    // matches.
    expected.replace(expected.find("Player=(16,17)(19,19)(19,19)"), 28, "Player=(7,19)(19,19)(19,19)");
    expected.replace(expected.find("CurrentFile=\n"), 13, "CurrentFile=a.txt\n");
    EXPECT_EQ(dumpSettings(), expected);
    // The first load set Rotate=90 and font size 14; width and line height must again be those of
    // no rotation and size 10.
    EXPECT_EQ(display.logicalWidth, 320);
    EXPECT_EQ(display.mainLineHeight, 13);

    // The reading view empties CurrentFile in memory only; the next load takes it from the file.
    display.CurrentFile.clear();
    display.loadSettings();
    EXPECT_EQ(display.CurrentFile, "a.txt");
}

TEST_F(SettingsModelTest, LoadsKeepRotateSpeedAndMinSpeedWithinTheirLimits)
{
    // The two kinds of limit differ. A Rotate that is not accepted becomes 0, not the nearest
    // angle, as with 45 and -90. Speed and minSpeed are each moved to the nearer end of 50 to 250,
    // so 999 gives 250 and 49 gives 50.
    const struct {
        const char* line;
        int rotate, speed, minSpeed;
    } cases[] = {
        { "Rotate=45", 0, 200, 50 },
        { "Rotate=180", 180, 200, 50 },
        { "Rotate=270", 270, 200, 50 },
        { "Rotate=-90", 0, 200, 50 },
        { "Speed=0", 0, 50, 50 },
        { "Speed=999", 0, 250, 50 },
        { "Speed=-7", 0, 50, 50 },
        { "Speed=250", 0, 250, 50 },
        { "minSpeed=49", 0, 200, 50 },
        { "minSpeed=251", 0, 200, 250 },
        { "Speed=100\nminSpeed=240", 0, 100, 240 },  // no order between the two is enforced
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        workspace.loadConfig(std::string(c.line) + "\n");
        // All three values are checked in every case, so a limit on one setting that disturbed
        // another would show.
        EXPECT_EQ(display.Rotate, c.rotate);
        EXPECT_EQ(input.Speed, c.speed);
        EXPECT_EQ(input.minSpeed, c.minSpeed);
    }
}

// Flags are kept as read and are on only when exactly 1; other values are used as read.
TEST_F(SettingsModelTest, ValuesOtherThanTheEditorsAreKeptAsRead)
{
    workspace.loadConfig("MainFontBold=2\nJustifyText=2\nScrollBarPos=-1\nKeyDelay=-5\nLCDShutOff=7\n");
    EXPECT_EQ(display.MainFontBold, 2);
    // The stored 2 does not tell how the flag is used, but the font's style does: a test for
    // nonzero would have made it bold.
    EXPECT_EQ(TTF_GetFontStyle(display.mainFont), TTF_STYLE_NORMAL);
    EXPECT_EQ(display.JustifyText, 2);
    EXPECT_EQ(display.ScrollBarPos, -1);
    EXPECT_EQ(input.KeyDelay, -5);
    EXPECT_EQ(input.LCDShutOff, 7);

    // The counterpart with exactly 1 shows that the style does get set. ScrollBarPos 7 here and -1
    // above show that neither end is limited, unlike Speed.
    workspace.loadConfig("MainFontBold=1\nScrollBarPos=7\n");
    EXPECT_EQ(TTF_GetFontStyle(display.mainFont), TTF_STYLE_BOLD);
    EXPECT_EQ(display.ScrollBarPos, 7);
}

}
