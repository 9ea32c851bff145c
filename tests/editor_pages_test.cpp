// The editor's pages: colour, button binding, number family and two options, each driven by
// scripted buttons on the dummy video driver.

#include "TestSupport.h"

#include "editor/SettingsEditor.h"
#include "input/Input.h"
#include "settings/ValueReaders.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace testing_support;

namespace {

const Colour Highlight { 128, 128, 255 };

// How a case leaves its page: one poll with these buttons held, after which the page must return
// without polling again.
enum class Finish { Accept, Abandon, ExitWithSelect, LineDownWithSelect };

class EditorPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace.loadConfig(shippedConfig());
        // LineDown gets its own button (by default it shares J-Right with Right), and chords let
        // two actions fire in the same poll.
        input.binding(Action::LineDown).pairs[0] = { 4, NoButton };
        input.binding(Action::LineDown).pairs[1] = { 4, 13 };
        input.binding(Action::Exit).pairs[1] = { 8, 13 };
        input.binding(Action::Select).pairs[1] = { 13, 4 };
        input.binding(Action::Select).pairs[2] = { 13, 8 };
    }

    // Runs the page on the value after tapping the actions, finishing as asked.
    std::string run(const std::function<void(std::string&)>& page, const std::string& value,
        const std::vector<Action>& taps, Finish finish = Finish::Accept)
    {
        ScriptedButtons script;
        for (Action action : taps)
            script.tap(action);
        switch (finish) {
        case Finish::Accept:
            script.hold({ 13 });
            break;
        case Finish::Abandon:
            script.hold({ 8 });
            break;
        case Finish::ExitWithSelect:
            script.hold({ 8, 13 });
            break;
        case Finish::LineDownWithSelect:
            script.hold({ 4, 13 });
            break;
        }
        std::string result = value;
        page(result);
        EXPECT_EQ(script.remaining(), 0u) << "the page did not return on its last step";
        return result;
    }

    TempWorkspace workspace;
};

using A = Action;

void colourPage(std::string& value)
{
    editColour(settingsEditor, "MainFG", value);
}

void bindingPage(std::string& value)
{
    editBinding(settingsEditor, "Select", value);
}

}

TEST_F(EditorPagesTest, HelpLinesNameTheFirstButtonOfEachAction)
{
    workspace.loadConfig(shippedConfig());
    EXPECT_EQ(editor_pages::acceptAbandonLine(display), "B-Key = accept, Start = abandon");
    struct Case {
        ButtonCode first;
        const char* name;
    };
    for (const Case& c : { Case { 0, "J-Up" }, Case { 18, "J-Click" }, Case { -1, "None" }, Case { 19, "None" },
             Case { 50, "None" }, Case { -7, "None" } }) {
        input.binding(Action::Exit).pairs[0].first = c.first;
        EXPECT_EQ(editor_pages::actionKey(display, Action::Exit), c.name);
    }
}

TEST_F(EditorPagesTest, ColourPageReadsStepsAndStoresSixUpperCaseDigits)
{
    struct Case {
        const char* value;
        std::vector<Action> taps;
        Finish finish;
        const char* expected;
    };
    const Case cases[] = {
        { "\"ff8000\"", {}, Finish::Accept, "\"FF8000\"" },
        { "\"000000\"", { A::PageDown }, Finish::Accept, "\"0A0000\"" },
        { "\"000000\"", {}, Finish::Accept, "\"000000\"" },
        { "\"030000\"", { A::PageUp }, Finish::Accept, "\"000000\"" },
        { "\"FA0000\"", { A::PageDown }, Finish::Accept, "\"FF0000\"" },
        { "\"FF0000\"", { A::LineDown }, Finish::Accept, "\"FF0000\"" },
        { "\"000000\"", { A::LineUp }, Finish::Accept, "\"000000\"" },
        // Left on red and Right on blue stay where they are.
        { "\"000000\"", { A::Left, A::LineDown }, Finish::Accept, "\"010000\"" },
        { "\"000000\"", { A::Right, A::Right, A::Right, A::LineDown }, Finish::Accept, "\"000001\"" },
        { "\"102030\"", { A::Right, A::PageDown, A::Left, A::LineUp }, Finish::Accept, "\"0F2A30\"" },
        // Abandoning puts the digits back between quotes, as they were.
        { "123456", { A::PageDown }, Finish::Abandon, "\"123456\"" },
        { "\"12\"34\"", {}, Finish::Abandon, "\"1234\"" },
        { "\"abcdefgh\"", {}, Finish::Abandon, "\"abcdefgh\"" },
        // The colour as last drawn: the change of the same poll is not taken.
        { "\"000000\"", {}, Finish::LineDownWithSelect, "\"000000\"" },
        // Exit and Select in one poll accept.
        { "\"102030\"", { A::LineDown }, Finish::ExitWithSelect, "\"112030\"" },
        // Hand-edited values: short, empty, non-hex digits.
        { "\"ab\"", {}, Finish::Accept, "\"AB0000\"" },
        { "\"fff\"", {}, Finish::Accept, "\"FF0F00\"" },
        { "\"\"", {}, Finish::Accept, "\"000000\"" },
        { "", {}, Finish::Accept, "\"000000\"" },
        { "\"G0x1 2\"", {}, Finish::Accept, "\"000000\"" },
        { "\"-1FF\"", {}, Finish::Accept, "\"00FF00\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(run(colourPage, c.value, c.taps, c.finish), c.expected);
    }
}

TEST_F(EditorPagesTest, ColourPageShowsThePatchAndHighlightsTheCurrentComponent)
{
    ScriptedButtons script;
    script.then([] {
        const int W = display.logicalWidth;
        const int H = display.logicalHeight;
        const int Hm = display.menuLineHeight;
        EXPECT_EQ(canvasPixel(W / 2, H / 2 + 41), (Colour { 255, 128, 0 }));
        // The highlight box lies around red (x = W / 4) and not around green.
        EXPECT_GT(countCanvasPixels(W / 4 - 5, H / 3 - Hm / 2, 10, 3, Highlight), 0);
        EXPECT_EQ(countCanvasPixels(2 * (W / 4) - 5, H / 3 - Hm / 2, 10, 3, Highlight), 0);
    });
    script.tap(Action::Right);
    script.then([] {
        const int W = display.logicalWidth;
        const int H = display.logicalHeight;
        const int Hm = display.menuLineHeight;
        EXPECT_EQ(countCanvasPixels(W / 4 - 5, H / 3 - Hm / 2, 10, 3, Highlight), 0);
        EXPECT_GT(countCanvasPixels(2 * (W / 4) - 5, H / 3 - Hm / 2, 10, 3, Highlight), 0);
    });
    script.hold({ 8 });
    std::string value = "ff8000";
    editColour(settingsEditor, "MainFG", value);
    EXPECT_EQ(value, "\"ff8000\"");
}

TEST_F(EditorPagesTest, BindingPageStepsCellsAndStoresUpToThreeBindings)
{
    struct Case {
        const char* value;
        std::vector<Action> taps;
        Finish finish;
        const char* expected;
    };
    const Case cases[] = {
        { "\"13+9,2\"", {}, Finish::Accept, "\"13+9,2\"" },
        { "13+9,2", {}, Finish::Abandon, "\"13+9,2\"" },
        // Codes wrap: J-Click after None going down, None after J-Click going up.
        { "\"18\"", { A::PageDown, A::PageUp, A::PageUp }, Finish::Accept, "\"17\"" },
        { "\"0\"", { A::PageDown }, Finish::Accept, "\"1\"" },
        // Left from the first binding wraps to the third; Right from the third to the first.
        { "\"1,2,3\"", { A::Left, A::PageDown }, Finish::Accept, "\"1,2,4\"" },
        { "\"1,2,3\"", { A::LineUp, A::Left, A::Right, A::PageDown }, Finish::Accept, "\"1+0,2,3\"" },
        { "\"1,2,3\"", { A::LineDown, A::LineDown, A::PageDown }, Finish::Accept, "\"2,2,3\"" },
        // A binding without a first button ends the text: the third is dropped.
        { "\"13,0,5\"", { A::Right, A::PageUp }, Finish::Accept, "\"13\"" },
        // A second button without its first is not written.
        { "\"1,0\"", { A::Right, A::PageUp, A::LineDown, A::PageDown }, Finish::Accept, "\"1\"" },
        // A fourth binding is neither shown nor written.
        { "\"1,2,3,4+5\"", {}, Finish::Accept, "\"1,2,3\"" },
        // The cells as last drawn; Exit with Select accepts.
        { "\"5\"", {}, Finish::LineDownWithSelect, "\"5\"" },
        { "\"5\"", { A::PageDown }, Finish::ExitWithSelect, "\"6\"" },
        // Hand-edited codes outside -1..18 are kept unless the cell is stepped.
        { "\"13+50,-7\"", {}, Finish::Accept, "\"13+50,-7\"" },
        { "\"99\"", { A::PageDown }, Finish::Accept, "\"19\"" },
        { "\"-99999999999\"", { A::PageUp }, Finish::Accept, "\"18\"" },
        { "\" 4+ 05 , x\"", {}, Finish::Accept, "\"4+5,0\"" },
        { "\"7+\"", {}, Finish::Accept, "\"7+0\"" },
        { "\"\"", {}, Finish::Accept, "\"0\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(run(bindingPage, c.value, c.taps, c.finish), c.expected);
    }
}

// "None" in the first cell binds the action to no button at all: the stored code 19 never fires
// and shows as "None", where an empty value would be read back as J-Up.
TEST_F(EditorPagesTest, NoneInTheFirstCellStoresACodeThatBindsNoButton)
{
    EXPECT_EQ(run(bindingPage, "\"0+4,2\"", { A::PageUp }), "\"19\"");
    EXPECT_EQ(run(bindingPage, "\"19\"", {}), "\"19\"");
    EXPECT_EQ(run(bindingPage, "\"19\"", { A::PageUp }), "\"18\"");
    EXPECT_EQ(run(bindingPage, "\"19\"", { A::PageDown }), "\"19\"");

    workspace.loadConfig(shippedConfig() + "Hibernate=\"19\"\n");
    EXPECT_EQ(input.binding(Action::Hibernate).pairs[0].first, NoButton);
    EXPECT_EQ(editor_pages::actionKey(display, Action::Hibernate), "None");
}

TEST_F(EditorPagesTest, NumberPagesStepWithinTheirRanges)
{
    using P = NumberPage;
    struct Case {
        P page;
        const char* value;
        std::vector<Action> taps;
        Finish finish;
        const char* expected;
    };
    const Case cases[] = {
        { P::Speed, "100", { A::LineUp }, Finish::Accept, "0" },
        { P::Speed, "0", { A::LineDown }, Finish::Accept, "100" },
        { P::Speed, "245", { A::PageDown }, Finish::Accept, "250" },
        { P::Speed, "250", { A::LineDown }, Finish::Accept, "250" },
        { P::Speed, "105", { A::PageUp }, Finish::Accept, "0" },
        { P::Speed, "50", { A::LineDown }, Finish::Accept, "100" },
        { P::Speed, "50", { A::LineUp }, Finish::Accept, "0" },
        { P::Rotation, "0", { A::LineUp }, Finish::Accept, "270" },
        { P::Rotation, "270", { A::LineDown }, Finish::Accept, "0" },
        { P::Rotation, "45", { A::LineDown }, Finish::Accept, "135" },
        { P::Rotation, "90", { A::PageDown, A::PageUp }, Finish::Accept, "90" },
        { P::Rotation, "0", { A::LineDown, A::LineDown, A::LineDown, A::LineDown }, Finish::Accept, "0" },
        { P::FontSize, "38", { A::LineDown }, Finish::Accept, "38" },
        { P::FontSize, "5", { A::LineUp }, Finish::Accept, "5" },
        { P::FontSize, "12", { A::PageDown }, Finish::Accept, "12" },
        { P::KeyTiming, "30", { A::PageUp }, Finish::Accept, "0" },
        { P::KeyTiming, "1000", { A::LineDown, A::PageDown }, Finish::Accept, "1150" },
        { P::KeyTiming, "1990", { A::PageDown }, Finish::Accept, "2000" },
        { P::ShutOffTime, "60", { A::PageUp }, Finish::Accept, "30" },
        { P::ShutOffTime, "590", { A::LineDown }, Finish::Accept, "600" },
        // Read in decimal on entry, as the settings loader reads it; plain decimal on accept.
        { P::KeyTiming, "010", {}, Finish::Accept, "10" },
        { P::KeyTiming, "0x10", {}, Finish::Accept, "0" },
        { P::KeyTiming, "0x10", {}, Finish::Abandon, "0x10" },
        { P::KeyTiming, " -5ms", {}, Finish::Accept, "-5" },
        { P::KeyTiming, "abc", {}, Finish::Accept, "0" },
        { P::KeyTiming, "", {}, Finish::Accept, "0" },
        { P::Speed, "0x", {}, Finish::Accept, "0" },
        // Numbers at and beyond the ends of the int range step without overflowing.
        { P::KeyTiming, "99999999999", { A::LineDown }, Finish::Accept, "2000" },
        { P::Speed, "2147483647", { A::PageDown }, Finish::Accept, "250" },
        { P::Rotation, "-99999999999", { A::LineUp }, Finish::Accept, "270" },
        { P::Rotation, "2147483647", { A::LineDown }, Finish::Accept, "0" },
        // The number as last drawn; Exit with Select accepts.
        { P::FontSize, "10", {}, Finish::LineDownWithSelect, "10" },
        { P::FontSize, "10", { A::LineDown }, Finish::ExitWithSelect, "11" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " on page " + std::to_string(static_cast<int>(c.page)));
        const P page = c.page;
        auto numberPage = [page](std::string& value) { editNumber(settingsEditor, "Number", value, page); };
        EXPECT_EQ(run(numberPage, c.value, c.taps, c.finish), c.expected);
    }
}

TEST_F(EditorPagesTest, TogglePageOpensOnTheFirstOption)
{
    auto toggle = [](std::string& value) { editToggle(settingsEditor, "JustifyText", value); };
    auto sides = [](std::string& value) { editToggle(settingsEditor, "ScrollBarPos", value); };
    EXPECT_EQ(run(toggle, "1", {}), "0");
    EXPECT_EQ(run(toggle, "0", { A::Right }), "1");
    EXPECT_EQ(run(toggle, "0", { A::Right, A::Right, A::Left, A::Left }), "0");
    EXPECT_EQ(run(toggle, "1", { A::Right }, Finish::Abandon), "1");
    EXPECT_EQ(run(sides, "0", { A::Right }), "1");
}

// The highlight box is as wide as the option's text and 10 pixels: it tells which labels show.
TEST_F(EditorPagesTest, TogglePageShowsLeftAndRightForTheScrollBarSide)
{
    display.labels[14] = "No";
    display.labels[22] = "To the left side";
    auto highlightWidth = [] {
        const int H = display.logicalHeight;
        const int Hm = display.menuLineHeight;
        return countCanvasPixels(0, H / 2 - Hm / 2 + 5, display.logicalWidth, 1, Highlight);
    };
    for (const char* name : { "ScrollBarPos", "JustifyText" }) {
        SCOPED_TRACE(name);
        const std::string& label = display.labels[std::string(name) == "ScrollBarPos" ? 22 : 14];
        const int expected = display.textWidth(label, display.menuFont) + 10;
        ScriptedButtons script;
        script.then([&] { EXPECT_NEAR(highlightWidth(), expected, 1); });
        script.hold({ 8 });
        std::string value = "1";
        editToggle(settingsEditor, name, value);
    }
}

// The one reading of each kind of value, on the texts a hand-edited file may hold: leading zeros,
// hexadecimal marks, signs, numbers beyond 32 bits and no number at all.
TEST(ValueReaders, ReadEachKindOneWay)
{
    struct Case {
        const char* text;
        int32_t decimal;
        int32_t buttonCode;
    };
    const Case numbers[] = {
        { "010", 10, 8 },
        { "0x10", 0, 16 },
        { "0X1f", 0, 31 },
        { "0x", 0, 0 },
        { "09", 9, 0 },
        { "-1", -1, -1 },
        { " +7ms", 7, 7 },
        { "99999999999", INT32_MAX, INT32_MAX },
        { "-99999999999", INT32_MIN, INT32_MIN },
        { "0x7FFFFFFFF", 0, INT32_MAX },
        { "abc", 0, 0 },
        { "", 0, 0 },
    };
    for (const Case& c : numbers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readDecimal(c.text), c.decimal);
        EXPECT_EQ(readButtonCode(c.text), c.buttonCode);
    }

    auto pieces = [](const std::string& text) {
        std::string shown;
        for (const BindingPiece& piece : readBindingPieces(text))
            shown += "(" + std::to_string(piece.first) + (piece.second ? "+" + std::to_string(*piece.second) : "") + ")";
        return shown;
    };
    EXPECT_EQ(pieces("010+0x0C"), "(8+12)");
    EXPECT_EQ(pieces("1,2,3,4"), "(1)(2)(3)(4)");
    EXPECT_EQ(pieces(""), "(0)");
    EXPECT_EQ(pieces("3+"), "(3+0)");
    EXPECT_EQ(pieces("1+2+3,,x"), "(1+2)(0)(0)");
    EXPECT_EQ(pieces("-1+25"), "(-1+25)");

    EXPECT_EQ(readColour("ff8000"), (Colour { 255, 128, 0 }));
    EXPECT_EQ(readColour("a0b0c"), (Colour { 160, 176, 12 }));
    EXPECT_EQ(readColour("1G2345"), (Colour { 1, 35, 69 }));
    EXPECT_EQ(readColour("0x1234"), (Colour { 0, 18, 52 }));
    EXPECT_EQ(readColour(""), (Colour { 0, 0, 0 }));
}

// A page opened on a stored value and accepted at once stores what the settings loader read from
// it: the editor reads every value as the loader does, so "010" is the same code, the same number
// and never a different one once the page has rewritten it.
TEST_F(EditorPagesTest, AcceptingAtOnceKeepsWhatTheLoaderReads)
{
    auto loaded = [this](const std::string& line, auto read) {
        workspace.loadConfig(shippedConfig() + line + "\n");
        return read();
    };
    auto hibernate = [] {
        std::string pairs;
        for (const ButtonPair& pair : input.binding(Action::Hibernate).pairs)
            pairs += "(" + std::to_string(pair.first) + "," + std::to_string(pair.second) + ")";
        return pairs;
    };
    for (const char* value : { "\"010\"", "\"0x10+010\"", "\"0X11+ 07\"", "\"09\"", "\"25\"", "\"7,,3\"", "\"\"",
             "\"99999999999\"", "\"4+,abc\"", "\"1,2,3,4\"" }) {
        SCOPED_TRACE(value);
        const std::string before = loaded(std::string("Hibernate=") + value, hibernate);
        const std::string stored = run(bindingPage, value, {});
        SetUp();
        EXPECT_EQ(loaded("Hibernate=" + stored, hibernate), before) << "stored " << stored;
    }

    auto keyDelay = [] { return input.KeyDelay; };
    for (const char* value : { "010", "0x10", "-1", " +70ms", "99999999999", "abc", "" }) {
        SCOPED_TRACE(value);
        const int32_t before = loaded(std::string("KeyDelay=") + value, keyDelay);
        const std::string stored = run(
            [](std::string& v) { editNumber(settingsEditor, "KeyDelay", v, NumberPage::KeyTiming); }, value, {});
        SetUp();
        EXPECT_EQ(loaded("KeyDelay=" + stored, keyDelay), before) << "stored " << stored;
    }

    auto mainFG = [] { return display.MainFG; };
    for (const char* value : { "\"ff8000\"", "\"a0b0c\"", "\"1G2345\"", "\"0x1234\"", "\"\"", "\"FF80\"" }) {
        SCOPED_TRACE(value);
        const Colour before = loaded(std::string("MainFG=") + value, mainFG);
        const std::string stored = run(colourPage, value, {});
        SetUp();
        EXPECT_EQ(loaded("MainFG=" + stored, mainFG), before) << "stored " << stored;
    }
}

// Where the editor offers a narrower range than the loader keeps, both stay: the loader keeps a
// hand-edited value within its own limits, and the page shows it as read and steps it by its own
// rules, which hold it at the ends of the page's range.
TEST_F(EditorPagesTest, TheEditorsRangesLieWithinTheLoadersLimits)
{
    using P = NumberPage;
    struct Case {
        const char* key;
        P page;
        const char* value;
        int32_t loaded;
        const char* afterLineDown;
        const char* afterLineUp;
    };
    const Case cases[] = {
        { "MainFontSize", P::FontSize, "200", 200, "38", "199" },
        { "MainFontSize", P::FontSize, "2", 2, "3", "5" },
        { "MainFontSize", P::FontSize, "0", 10, "1", "5" },
        { "Speed", P::Speed, "0", 50, "100", "0" },
        { "Speed", P::Speed, "70", 70, "100", "0" },
        { "Speed", P::Speed, "999", 250, "250", "998" },
        { "LCDShutOff", P::ShutOffTime, "5", 5, "35", "30" },
        { "KeyDelay", P::KeyTiming, "5000", 5000, "2000", "4950" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        workspace.loadConfig(shippedConfig() + c.key + "=" + c.value + "\n");
        const std::string key = c.key;
        const int32_t loaded = key == "MainFontSize" ? display.MainFontSize
            : key == "Speed"                         ? input.Speed
            : key == "LCDShutOff"                    ? input.LCDShutOff
                                                     : input.KeyDelay;
        EXPECT_EQ(loaded, c.loaded);
        SetUp();
        const P page = c.page;
        auto numberPage = [page](std::string& value) { editNumber(settingsEditor, "Number", value, page); };
        EXPECT_EQ(run(numberPage, c.value, { A::LineDown }), c.afterLineDown);
        EXPECT_EQ(run(numberPage, c.value, { A::LineUp }), c.afterLineUp);
    }
}
