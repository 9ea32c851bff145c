// The editor's pages: colour, button binding, number family and two options, each driven by
// scripted buttons on the dummy video driver.

#include "TestSupport.h"

#include "editor/SettingsEditor.h"
#include "input/Input.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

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
        // Automatic base on entry, plain decimal on accept.
        { P::KeyTiming, "010", {}, Finish::Accept, "8" },
        { P::KeyTiming, "0x10", {}, Finish::Accept, "16" },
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
