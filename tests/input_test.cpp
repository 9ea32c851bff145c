// The button pad: key delay and repeat per button code, chords, the shared timer of actions on
// one button, and bindings that can never fire.

#include "TestSupport.h"

#include "input/Input.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <climits>

using namespace testing_support;

namespace {

constexpr ButtonCode Up = 0;
constexpr ButtonCode Right = 6;
constexpr ButtonCode Start = 8;
constexpr ButtonCode XKey = 15;
constexpr ButtonCode VolUpKey = 16;
constexpr ButtonCode VolDnKey = 17;

// Every button code that a key of the pad presses.
const ButtonCode KeyedCodes[] = { 0, 2, 4, 6, 8, 9, 12, 13, 14, 15, 16, 17 };

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display.resetSettings();
        for (int action = 0; action < ActionCount; ++action)
            unbind(static_cast<Action>(action));
        input.KeyDelay = 1000;
        input.KeyRepeat = 300;
    }

    static void unbind(Action action)
    {
        for (ButtonPair& pair : input.binding(action).pairs)
            pair = ButtonPair { NoButton, NoButton };
    }

    static void bind(Action action, ButtonCode first, ButtonCode second = NoButton, int pairIndex = 0)
    {
        input.binding(action).pairs[pairIndex] = ButtonPair { first, second };
    }

    // One pass of a screen: the clock moves on, the pad is polled with these buttons held.
    void pass(std::vector<ButtonCode> held, uint32_t advanceMs)
    {
        buttons.hold(std::move(held), advanceMs);
        input.poll();
    }

    ScriptedButtons buttons;
};

TEST_F(InputTest, HeldButtonFiresAtOnceThenAfterMoreThanTheDelayThenAfterMoreThanTheRepeat)
{
    bind(Action::LineUp, Up);
    struct Step {
        uint32_t advanceMs;
        bool held;
        bool fires;
        const char* why;
    };
    const Step steps[] = {
        { 10, true, true, "first poll that sees the button" },
        { 500, true, false, "within the delay" },
        { 500, true, false, "exactly the delay has passed: not more" },
        { 1, true, true, "more than the delay" },
        { 300, true, false, "exactly the repeat has passed" },
        { 1, true, true, "more than the repeat" },
        { 301, true, true, "the repeat again" },
        { 100, false, false, "released" },
        { 10, true, true, "pressed again within the delay fires at once" },
        { 1000, true, false, "a fresh delay after the new press" },
        { 1, true, true, "and then more than the delay" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        pass(step.held ? std::vector<ButtonCode> { Up } : std::vector<ButtonCode> {}, step.advanceMs);
        EXPECT_EQ(input.triggered(Action::LineUp), step.fires);
    }
}

TEST_F(InputTest, AButtonHeldButNeverAskedForKeepsNoTimer)
{
    bind(Action::LineUp, Up);
    pass({ Up }, 10);
    pass({ Up }, 10);
    EXPECT_EQ(input.wait[Up], 0);
    EXPECT_EQ(input.lastFire[Up], 0u);
    EXPECT_TRUE(input.triggered(Action::LineUp));
    EXPECT_EQ(input.wait[Up], 1000);
}

TEST_F(InputTest, PollCountsTheHeldKeysAndNeverPressesNoButton)
{
    pass({ Up, Right, Start, 18 }, 10); // code 18 has no key
    EXPECT_EQ(input.pressedCount, 3);
    EXPECT_TRUE(input.pressed[Up]);
    EXPECT_TRUE(input.pressed[Right]);
    EXPECT_TRUE(input.pressed[Start]);
    EXPECT_FALSE(input.pressed[18]);
    EXPECT_FALSE(input.pressed[NoButton]);
    pass({}, 10);
    EXPECT_EQ(input.pressedCount, 0);
    for (int code = 0; code < ButtonCodeCount; ++code)
        EXPECT_FALSE(input.pressed[code]) << code;
}

TEST_F(InputTest, VolumeUpAloneAndThePlayerChordOnTheSameButton)
{
    bind(Action::VolUp, VolUpKey);
    bind(Action::Player, VolUpKey, VolDnKey);

    pass({ VolUpKey }, 10);
    EXPECT_FALSE(input.triggered(Action::Player));
    EXPECT_TRUE(input.triggered(Action::VolUp));

    pass({}, 10);
    pass({ VolUpKey, VolDnKey }, 10);
    EXPECT_FALSE(input.triggered(Action::VolUp)) << "a single button does not fire while another key is held";
    EXPECT_TRUE(input.triggered(Action::Player));

    // Held on: the chord's timing lives on its first button.
    pass({ VolUpKey, VolDnKey }, 1000);
    EXPECT_FALSE(input.triggered(Action::Player));
    pass({ VolUpKey, VolDnKey }, 1);
    EXPECT_TRUE(input.triggered(Action::Player));
    EXPECT_EQ(input.wait[VolUpKey], 300);
    EXPECT_EQ(input.wait[VolDnKey], 0);
}

TEST_F(InputTest, AChordStillFiresWithAThirdKeyHeld)
{
    bind(Action::Player, VolUpKey, VolDnKey);
    pass({ VolUpKey, VolDnKey, Up }, 10);
    EXPECT_TRUE(input.triggered(Action::Player));
}

TEST_F(InputTest, TwoActionsOnOneButtonShareItsTimer)
{
    // As in the default bindings: Right and LineDown are both on J-Right.
    bind(Action::Right, Right);
    bind(Action::LineDown, Right);

    pass({ Right }, 10);
    EXPECT_TRUE(input.triggered(Action::LineDown));
    EXPECT_FALSE(input.triggered(Action::Right)) << "the first firing restarted the shared timer";

    pass({ Right }, 1001);
    EXPECT_TRUE(input.triggered(Action::Right));
    EXPECT_FALSE(input.triggered(Action::LineDown));

    // Whichever is asked first takes every repeat; the other never fires while it matches.
    for (int i = 0; i < 5; ++i) {
        pass({ Right }, 301);
        EXPECT_TRUE(input.triggered(Action::LineDown)) << i;
        EXPECT_FALSE(input.triggered(Action::Right)) << i;
    }
}

TEST_F(InputTest, AllThreePairsAreExaminedAndEachCanFire)
{
    bind(Action::PageUp, Up, NoButton, 0);
    bind(Action::PageUp, XKey, NoButton, 1);
    bind(Action::PageUp, Start, Up, 2);

    pass({ XKey }, 10);
    EXPECT_TRUE(input.triggered(Action::PageUp));
    pass({}, 10);
    pass({ Start, Up }, 10);
    EXPECT_TRUE(input.triggered(Action::PageUp));
    // The third pair fired on Start; Up's timer was not touched.
    EXPECT_EQ(input.wait[Start], 1000);
    EXPECT_EQ(input.wait[Up], 0);
}

TEST_F(InputTest, BindingsThatCanNeverFire)
{
    struct Case {
        ButtonCode first;
        ButtonCode second;
    };
    const Case cases[] = {
        { NoButton, NoButton }, // a pair not in use
        { 1, NoButton },        // diagonals, "Left", "Right" and "J-Click" have no key
        { 3, NoButton },
        { 5, NoButton },
        { 7, NoButton },
        { 10, NoButton },
        { 11, NoButton },
        { 18, NoButton },
        { 11, 18 },             // the default GoStart chord
        { 0, 18 },              // a real button chorded with one without a key
        { NoButton, 0 },
        { -1, NoButton },       // codes from a hand-edited file, outside the pad
        { 20, NoButton },
        { 1000, 0 },
        { INT_MIN, NoButton },
        { INT_MAX, NoButton },
        { 0, -3 },
        { 0, 20 },
        { 0, INT_MAX },
        { 0, INT_MIN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.first << ", " << c.second << ")");
        unbind(Action::GoStart);
        bind(Action::GoStart, c.first, c.second);
        // Each key alone, then all keys together.
        for (ButtonCode code : KeyedCodes) {
            pass({ code }, 2000);
            EXPECT_FALSE(input.triggered(Action::GoStart)) << "held " << code;
        }
        pass(std::vector<ButtonCode>(std::begin(KeyedCodes), std::end(KeyedCodes)), 2000);
        EXPECT_FALSE(input.triggered(Action::GoStart)) << "all keys held";
        pass({}, 10);
    }
}

TEST_F(InputTest, ReleaseResetsOnlyTheButtonReleased)
{
    bind(Action::LineUp, Up, NoButton);
    bind(Action::Player, VolUpKey, VolDnKey);
    pass({ VolUpKey, VolDnKey }, 10);
    EXPECT_TRUE(input.triggered(Action::Player));
    // Vol-Up stays held; its timer stays although the chord no longer matches.
    pass({ VolUpKey }, 10);
    EXPECT_EQ(input.wait[VolUpKey], 1000);
    pass({ VolUpKey, VolDnKey }, 10);
    EXPECT_FALSE(input.triggered(Action::Player));
    pass({ VolDnKey }, 10);
    EXPECT_EQ(input.wait[VolUpKey], 0);
    EXPECT_EQ(input.lastFire[VolUpKey], 0u);
}

TEST_F(InputTest, OpeningTheJoystickWithoutOneSaysNothing)
{
    StderrCapture errors;
    input.openJoystick();
    EXPECT_EQ(input.joystick, nullptr);
    EXPECT_EQ(errors.text(), "");
}

}
