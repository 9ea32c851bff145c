// The settings editor's image of lumora.cfg (reading and rewriting it) and the editor screen that
// lists the settings and opens the page for each kind of value.

#include "SettingsDump.h"
#include "TestSupport.h"

#include "editor/SettingsEditor.h"
#include "input/Input.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace testing_support;

namespace {

const Colour Highlight { 128, 128, 255 };

class SettingsEditorTest : public ::testing::Test {
protected:
    void SetUp() override { workspace.loadConfig(shippedConfig()); }

    // Reads the file into the editor and writes it back without any edit.
    std::string rewriteUnchanged(const std::string& fileText)
    {
        workspace.write("lumora.cfg", fileText);
        settingsEditor.readFile();
        settingsEditor.writeFile();
        return workspace.read("lumora.cfg");
    }

    TempWorkspace workspace;
};

std::string toggleSettings(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "Opt%02d=0\n", i);
        text += line;
    }
    return text;
}

// The row of the editor list that shows the highlight, or -1 when none does. The column just
// right of every value and left of the frame is only ever covered by the highlight bar.
int highlightedRow()
{
    const int Hm = display.menuLineHeight;
    const int lastRow = display.logicalHeight / Hm - 3;
    int found = -1;
    for (int row = 0; row <= lastRow; ++row)
        if (canvasPixel(display.logicalWidth - 5, Hm + 10 + row * Hm + Hm / 2) == Highlight)
            found = found == -1 ? row : -2;
    return found;
}

// The keys of the first pair bound to the action, for a press that the script does not release
// (the last step of a script: the screen returns without polling again).
std::vector<ButtonCode> keysOf(Action action)
{
    const ButtonPair& pair = input.binding(action).pairs[0];
    if (pair.second == NoButton)
        return { pair.first };
    return { pair.first, pair.second };
}

// The names of the settings whose value the test's toggle pages turned into "1".
std::vector<std::string> switchedOn()
{
    std::vector<std::string> names;
    for (size_t i = 0; i < settingsEditor.settingNames.size(); ++i)
        if (settingsEditor.settingValues[i] == "1")
            names.push_back(settingsEditor.settingNames[i]);
    return names;
}

}

TEST_F(SettingsEditorTest, ReadsEverySettingLineButCommentsCurrentFileAndLinesWithoutEquals)
{
    workspace.write("lumora.cfg",
        "# a comment=with equals\r\n"
        "MainFontSize = 12 \r\n"
        "CurrentFile=\"books/a.txt\"\n"
        "CurrentFileBackup=\"x\"\n"
        "JustifyText\t=1\n"
        "no equals here\n"
        "\n"
        "Language=\"  de.lng \"  \n"
        "=orphan\n"
        "Key=a=b");
    settingsEditor.readFile();
    EXPECT_EQ(settingsEditor.fileLines.size(), 10u);
    EXPECT_EQ(settingsEditor.fileLines[0], "# a comment=with equals\r");
    EXPECT_EQ(settingsEditor.settingNames,
        (std::vector<std::string> { "MainFontSize ", "JustifyText\t", "Language", "", "Key" }));
    EXPECT_EQ(settingsEditor.settingValues,
        (std::vector<std::string> { "12", "1", "\"  de.lng \"", "orphan", "a=b" }));

    TempWorkspace other;
    other.write("lumora.cfg", shippedConfig());
    settingsEditor.readFile();
    EXPECT_EQ(settingsEditor.settingNames.size(), 40u);
    for (const std::string& name : settingsEditor.settingNames)
        EXPECT_NE(name, "CurrentFile");
}

TEST_F(SettingsEditorTest, RewriteKeepsUntouchedLinesByteForByteAndRewritesListedOnes)
{
    EXPECT_EQ(rewriteUnchanged(shippedConfig()), shippedConfig());

    const std::string handEdited = "# comment\r\n"
                                   "MainFontSize =   12  \r\n"
                                   "CurrentFile=\"books/a.txt\"\r\n"
                                   "\r\n"
                                   "no equals\n"
                                   "Rotate=90";
    EXPECT_EQ(rewriteUnchanged(handEdited),
        "# comment\r\n"
        "MainFontSize =12\n"
        "CurrentFile=\"books/a.txt\"\r\n"
        "\r\n"
        "no equals\n"
        "Rotate=90\n");

    workspace.write("lumora.cfg", shippedConfig());
    settingsEditor.readFile();
    settingsEditor.settingValues[10] = "90"; // Rotate
    settingsEditor.writeFile();
    std::string expected = shippedConfig();
    expected.replace(expected.find("Rotate=0"), 8, "Rotate=90");
    EXPECT_EQ(workspace.read("lumora.cfg"), expected);
}

// The reading menu's binding is listed from the shipped file, edited on the binding page, written
// back on its own line and loaded from there.
TEST_F(SettingsEditorTest, TheReadingMenusBindingIsEditedWrittenAndLoaded)
{
    workspace.write("lumora.cfg", shippedConfig());
    settingsEditor.readFile();
    const auto& names = settingsEditor.settingNames;
    const size_t row = static_cast<size_t>(std::find(names.begin(), names.end(), "Navigate") - names.begin());
    ASSERT_LT(row, names.size());
    EXPECT_EQ(settingsEditor.settingValues[row], "\"12\"");

    // The first button steps from A-Key to B-Key; the cell below gets Start (PageDown from None
    // to J-Up is one step, then eight more).
    ScriptedButtons script;
    script.tap(Action::PageDown).tap(Action::LineUp);
    for (int step = 0; step < 9; ++step)
        script.tap(Action::PageDown);
    script.hold(keysOf(Action::Select));
    settingsEditor.editSetting(names[row], settingsEditor.settingValues[row]);
    EXPECT_EQ(settingsEditor.settingValues[row], "\"13+8\"");
    settingsEditor.writeFile();

    std::string expected = shippedConfig();
    const std::string shipped = "Navigate=\"12\"";
    expected.replace(expected.find(shipped), shipped.size(), "Navigate=\"13+8\"");
    EXPECT_EQ(workspace.read("lumora.cfg"), expected);
    display.loadSettings();
    EXPECT_EQ(bindingPairs(Action::Navigate), "(13,8)(19,19)(19,19)");
}

// A listed name that merely begins another line must not overwrite that line.
TEST_F(SettingsEditorTest, RewriteReplacesOnlyTheLinesTheNamesCameFrom)
{
    struct Case {
        const char* file;
        const char* expected;
    };
    const Case cases[] = {
        // "C" begins the CurrentFile line, which stands before it.
        { "CurrentFile=\"books/a.txt\"\nC=1\n", "CurrentFile=\"books/a.txt\"\nC=1\n" },
        // The empty name of "=x" begins every line, the comment included.
        { "# keep me\n=x\nRotate=90\n", "# keep me\n=x\nRotate=90\n" },
        // A name that begins a later line without "=".
        { "Speed=100\nSpeedy\nSpeed=120\n", "Speed=100\nSpeedy\nSpeed=120\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(rewriteUnchanged(c.file), c.expected);
    }
}

TEST_F(SettingsEditorTest, MissingFileGivesAnEmptyEditorAndIsNotCreated)
{
    ::unlink("lumora.cfg");
    settingsEditor.readFile();
    EXPECT_TRUE(settingsEditor.fileLines.empty());
    EXPECT_TRUE(settingsEditor.settingNames.empty());

    // Every movement and Select do nothing; Exit leaves.
    ScriptedButtons script;
    script.tap(Action::LineDown).tap(Action::PageDown).tap(Action::LineUp).tap(Action::PageUp).tap(Action::Select);
    script.tap(Action::Exit);
    settingsEditor.run();
    settingsEditor.writeFile();
    EXPECT_FALSE(workspace.exists("lumora.cfg"));

    // An empty file: nothing listed, and it stays empty.
    EXPECT_EQ(rewriteUnchanged(""), "");
}

TEST_F(SettingsEditorTest, PageUpJumpsToTheFirstSettingAndPageDownScrollsTheHighlightToTheTop)
{
    workspace.write("lumora.cfg", toggleSettings(30));
    settingsEditor.readFile();
    const int lastRow = display.logicalHeight / display.menuLineHeight - 3;
    ASSERT_EQ(lastRow, 14);

    ScriptedButtons script;
    script.then([] { EXPECT_EQ(highlightedRow(), 0); });
    for (int i = 0; i < 5; ++i)
        script.tap(Action::LineDown);
    script.then([] { EXPECT_EQ(highlightedRow(), 5); });
    script.tap(Action::PageUp);
    script.then([] { EXPECT_EQ(highlightedRow(), 0); });
    // On the first setting's toggle page: Right, Select stores "1".
    script.tap(Action::Select).tap(Action::Right).tap(Action::Select);
    // PageDown from the first setting lands on the last row and makes it the first visible one.
    script.tap(Action::PageDown);
    script.then([] { EXPECT_EQ(highlightedRow(), 0); });
    script.tap(Action::Select).tap(Action::Right).tap(Action::Select);
    // LineUp now scrolls back by one; LineDown past the last row scrolls by one.
    script.tap(Action::LineUp);
    script.then([] { EXPECT_EQ(highlightedRow(), 0); });
    for (int i = 0; i < 15; ++i)
        script.tap(Action::LineDown);
    script.then([] { EXPECT_EQ(highlightedRow(), 14); });
    script.tap(Action::Select).tap(Action::Right).tap(Action::Select);
    // PageDown stops at the last setting.
    script.tap(Action::PageDown).tap(Action::PageDown);
    script.tap(Action::Select).tap(Action::Right).tap(Action::Select);
    script.hold(keysOf(Action::Exit));
    settingsEditor.run();

    EXPECT_EQ(switchedOn(), (std::vector<std::string> { "Opt00", "Opt14", "Opt28", "Opt29" }));
    EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(SettingsEditorTest, ExitAndSelectInOnePollRunTheHighlightedPageThenClose)
{
    workspace.write("lumora.cfg", toggleSettings(5));
    settingsEditor.readFile();
    // Chords, so that both actions fire while both buttons are held.
    input.binding(Action::Exit).pairs[1] = { 8, 13 };
    input.binding(Action::Select).pairs[1] = { 13, 8 };

    ScriptedButtons script;
    script.tap(Action::LineDown).tap(Action::LineDown);
    script.hold({ 8, 13 }).idle();
    script.tap(Action::Right).tap(Action::Select);
    // No further step: a poll after the page returned would run out of script.
    settingsEditor.run();
    EXPECT_EQ(switchedOn(), (std::vector<std::string> { "Opt02" }));
}

TEST_F(SettingsEditorTest, DrawsTitleFrameAndRowsWithNamesLeftAndValuesRight)
{
    workspace.write("lumora.cfg", "Alpha=0\nBeta=\"a long value\"\n");
    settingsEditor.readFile();
    ScriptedButtons script;
    script.then([] {
        const int W = display.logicalWidth;
        const int Hm = display.menuLineHeight;
        EXPECT_EQ(canvasPixel(W - 10, 3), (Colour { 255, 0, 0 }));            // title bar
        EXPECT_EQ(canvasPixel(2 + 10, Hm + 6), (Colour { 255, 255, 255 }));   // frame edge
        EXPECT_EQ(highlightedRow(), 0);
        // Text lies at both ends of the second row and nowhere in its middle.
        const int y = Hm + 10 + Hm;
        EXPECT_GT(countCanvasPixelsOtherThan(4, y, 20, Hm, Colour { 0, 0, 0 }), 0);
        EXPECT_GT(countCanvasPixelsOtherThan(W - 30, y, 24, Hm, Colour { 0, 0, 0 }), 0);
        EXPECT_EQ(countCanvasPixelsOtherThan(W / 2 - 20, y, 10, Hm, Colour { 0, 0, 0 }), 0);
    });
    script.tap(Action::Exit);
    settingsEditor.run();
}

// editSetting chooses the page by name, then by value; each row taps LineDown and then Select
// on whatever page opens (or none), so the result tells which page ran.
TEST_F(SettingsEditorTest, ChoosesThePageByNameThenByValue)
{
    input.binding(Action::LineDown).pairs[0] = { 4, NoButton };
    struct Case {
        const char* name;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        { "MainBG", "\"102030\"", "\"112030\"" },   // colour: red + 1
        { "BoxBG", "102030", "\"112030\"" },        // any name with BG
        { "LiveFG", "000000", "\"010000\"" },
        { "LineUp", "\"0\"", "\"0\"" },             // binding: LineDown only moves the cell
        { "PageFoo", "\"3\"", "\"3\"" },            // first four characters "Page"
        { "Hibernate", "12+18", "\"12+18\"" },
        { "Navigate", "12", "\"12\"" },
        { "MainFontSize", "10", "11" },
        { "XXXXFontSize", "38", "38" },
        { "Rotate", "0", "90" },
        { "Speed", "0", "100" },                    // the speed page, not the two-option page
        { "minSpeed", "50", "100" },
        { "KeyDelay", "1000", "1050" },
        { "KeyRepeat", "0", "50" },
        { "LCDShutOff", "120", "150" },
        { "JustifyText", "1", "0" },                // two-option page opens on the first option
        { "Abc", "1", "0" },                        // a short name reaches the two-option page
        { "Lin", "1", "0" },
        { "A", "1", "0" },
        { "", "1", "0" },
        { "Line", "\"5\"", "\"5\"" },           // exactly "Line" is a binding name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedButtons script;
        script.tap(Action::LineDown).hold(keysOf(Action::Select));
        std::string value = c.value;
        settingsEditor.editSetting(c.name, value);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(script.remaining(), 0u);
    }

    // No rule matches: nothing runs and nothing changes.
    for (const char* name : { "Abc", "Foo", "", "FontSize", "Lin", "SpeedX" }) {
        SCOPED_TRACE(name);
        ScriptedButtons script;
        std::string value = "2";
        settingsEditor.editSetting(name, value);
        EXPECT_EQ(value, "2");
        EXPECT_EQ(script.pollCount(), 0);
    }
}
