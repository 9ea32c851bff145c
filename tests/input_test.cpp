// The button pad: key delay and repeat per button code, chords, the shared timer of actions on
// one button, and bindings that can never fire.

#include "TestSupport.h"

#include "input/Input.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace testing_support;

namespace {

constexpr ButtonCode Up = 0;
constexpr ButtonCode Right = 6;
constexpr ButtonCode Start = 8;
constexpr ButtonCode AKey = 12;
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

// How a screen's loop is paced: a loop that never sleeps runs a pass every millisecond; a waiting
// loop, after a pass in which nothing fired, sleeps until the buttons change or until
// nextKeyTime(), and after a pass that fired goes on at once (a millisecond later).
enum class Pacing { EveryMillisecond, Waiting };

// The buttons held from a moment on.
struct HeldFrom {
    uint32_t at;
    std::vector<ButtonCode> codes;
};

struct Firing {
    uint32_t at;
    Action action;
    bool operator==(const Firing& other) const { return at == other.at && action == other.action; }
};

struct Paced {
    std::vector<Firing> firings;
    int polls = 0;
};

// A screen that asks for these actions in this order and acts on the first that fires, held
// through the script until the moment end.
Paced runScreen(ScriptedButtons& buttons, const std::vector<HeldFrom>& script, uint32_t end, Pacing pacing)
{
    const Action order[] = { Action::LineDown, Action::PageDown, Action::LineUp, Action::Player, Action::VolUp };
    Paced result;
    auto heldAt = [&](uint32_t t) {
        std::vector<ButtonCode> codes;
        for (const HeldFrom& change : script)
            if (change.at <= t)
                codes = change.codes;
        return codes;
    };
    auto nextChangeAfter = [&](uint32_t t) {
        uint32_t next = end;
        for (const HeldFrom& change : script)
            if (change.at > t)
                next = std::min(next, change.at);
        return next;
    };
    uint32_t t = script.front().at;
    while (t < end) {
        buttons.hold(heldAt(t), t - buttons.now());
        input.poll();
        ++result.polls;
        bool fired = false;
        for (Action action : order) {
            if (input.triggered(action)) {
                result.firings.push_back({ t, action });
                fired = true;
                break;
            }
        }
        if (pacing == Pacing::EveryMillisecond || fired) {
            ++t;
            continue;
        }
        uint32_t next = nextChangeAfter(t);
        if (const std::optional<uint32_t> due = input.nextKeyTime()) {
            EXPECT_GT(*due, t) << "a waiting poll would not sleep at all";
            if (*due <= t)
                break;
            next = std::min(next, *due);
        }
        t = next;
    }
    return result;
}

// Waiting between passes changes nothing about when actions fire: held buttons, the key delay and
// repeat, chords, releases and a second button that keeps the first from matching all fire at
// exactly the milliseconds at which a loop that never sleeps fires them. A waiting loop polls only
// when the buttons change, after a firing and when a delay runs out.
TEST_F(InputTest, WaitingScreensFireAtTheSameMillisecondsAsScreensThatNeverSleep)
{
    bind(Action::LineDown, Up, XKey);
    bind(Action::PageDown, XKey, Up);
    bind(Action::LineUp, Up);
    bind(Action::Player, VolUpKey, VolDnKey);
    bind(Action::VolUp, VolUpKey);
    struct Case {
        const char* name;
        int32_t keyDelay;
        int32_t keyRepeat;
        std::vector<HeldFrom> script;
        uint32_t end;
    };
    const Case cases[] = {
        { "one button held, then released", 1000, 300, { { 1000, { Up } }, { 4000, {} } }, 4500 },
        { "released and pressed again within the delay", 1000, 300,
            { { 1000, { Up } }, { 1500, {} }, { 1510, { Up } }, { 3200, {} } }, 3500 },
        { "short delay and repeat", 40, 15, { { 1000, { Up } }, { 1300, {} } }, 1400 },
        { "no delay and no repeat", 0, 0, { { 1000, { Up } }, { 1030, {} } }, 1100 },
        { "a chord after its first button alone", 1000, 300,
            { { 1000, { VolUpKey } }, { 1200, { VolUpKey, VolDnKey } }, { 3000, {} } }, 3200 },
        { "a second button keeps the first from matching past its delay", 1000, 300,
            { { 1000, { Up } }, { 1500, { Up, AKey } }, { 2500, { Up } }, { 3500, {} } }, 3600 },
        { "two chords on each other's buttons take turns", 1000, 300,
            { { 1000, { Up, XKey } }, { 3000, {} } }, 3100 },
        { "nothing held", 1000, 300, { { 1000, {} } }, 5000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.KeyDelay = c.keyDelay;
        input.KeyRepeat = c.keyRepeat;
        Paced busy;
        Paced waiting;
        {
            ScriptedButtons buttons;
            busy = runScreen(buttons, c.script, c.end, Pacing::EveryMillisecond);
        }
        {
            ScriptedButtons buttons;
            waiting = runScreen(buttons, c.script, c.end, Pacing::Waiting);
        }
        EXPECT_EQ(waiting.firings, busy.firings);
        EXPECT_LE(waiting.polls, 2 * static_cast<int>(busy.firings.size()) + 2 * static_cast<int>(c.script.size()) + 1);
    }
}

TEST_F(InputTest, TheNextKeyTimeIsTheFirstMillisecondAtWhichAHeldButtonFiresAgain)
{
    bind(Action::LineUp, Up);
    pass({}, 10);
    EXPECT_FALSE(input.nextKeyTime()) << "nothing held";
    pass({ Up }, 10);
    EXPECT_FALSE(input.nextKeyTime()) << "held but not asked for yet: it fires at the first poll that asks";
    const uint32_t pressedAt = buttons.now();
    ASSERT_TRUE(input.triggered(Action::LineUp));
    EXPECT_EQ(input.nextKeyTime(), std::optional<uint32_t>(pressedAt + 1001));
    pass({ Up }, 1001);
    ASSERT_TRUE(input.triggered(Action::LineUp));
    EXPECT_EQ(input.nextKeyTime(), std::optional<uint32_t>(pressedAt + 1001 + 301));
    // A delay that ran out by the last poll without firing waits for the buttons to change.
    pass({ Up, AKey }, 400);
    EXPECT_FALSE(input.triggered(Action::LineUp));
    EXPECT_FALSE(input.nextKeyTime());
}

// The window's close button arrives as SDL_QUIT: one request to end, taken by the next poll,
// whether the buttons come from SDL or from a script. (Signals are sent from outside to a process
// of its own: see the next test.)
TEST_F(InputTest, CloseButtonMakesTheNextPollThrowOnce)
{
    for (const QuitAsk& c : quitAsks()) {
        SCOPED_TRACE(c.name);
        {
            ScriptedButtons script;
            script.idle(2);
            c.ask();
            EXPECT_THROW(input.poll(), QuitRequest);
            EXPECT_NO_THROW(input.poll());
        }
        // With SDL's own buttons and clock: the request ends the poll before it would wait.
        c.ask();
        EXPECT_THROW(input.poll(), QuitRequest);
    }
}

// SIGTERM, SIGHUP and SIGINT, sent by another process to one that caught them, each make its
// next poll throw QuitRequest, once per signal, and end nothing at once: a handler that ended the
// process (even with status 0) fails here. SIGTERM and SIGHUP stay caught, as a power-off or
// `timeout` may send SIGTERM again while the program ends; a second SIGINT (Ctrl-C pressed again)
// ends the process as if it had not been caught. The test program itself never gets a signal.
TEST_F(InputTest, QuitSignalsFromAnotherProcessMakeTheNextPollThrowOncePerSignal)
{
    // What the child process tells through its exit status.
    constexpr int AllTaken = 42;     // every signal became one QuitRequest
    constexpr int NoneTaken = 43;    // a poll went by for seconds without one
    constexpr int TakenTwice = 44;   // one signal made two polls throw
    struct Case {
        int signalNumber;
        int times;
        bool lastEndsAtOnce;
    };
    const Case cases[] = {
        { SIGTERM, 3, false },
        { SIGHUP, 2, false },
        { SIGINT, 1, false },
        { SIGINT, 2, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signalNumber)) + " x" + std::to_string(c.times));
        int toParent[2];
        int toChild[2];
        ASSERT_EQ(pipe(toParent), 0);
        ASSERT_EQ(pipe(toChild), 0);
        fflush(stdout);
        fflush(stderr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(toParent[0]);
            close(toChild[1]);
            Input::catchQuitSignals();
            buttons.idle(100000, 1);
            for (int taken = 0; taken < c.times; ++taken) {
                // Ready for the next signal; then the signal comes while the polls go on.
                char byte = 'r';
                if (write(toParent[1], &byte, 1) != 1 || read(toChild[0], &byte, 1) != 1)
                    _exit(1);
                bool thrown = false;
                for (int poll = 0; poll < 5000 && !thrown; ++poll) {
                    try {
                        input.poll();
                    } catch (const QuitRequest&) {
                        thrown = true;
                    }
                    usleep(1000);
                }
                if (!thrown)
                    _exit(NoneTaken);
                try {
                    input.poll();
                } catch (const QuitRequest&) {
                    _exit(TakenTwice);
                }
            }
            _exit(AllTaken);
        }
        close(toParent[1]);
        close(toChild[0]);
        // A child that ended early must not end the test program through a write to its pipe.
        struct sigaction ignore {};
        struct sigaction old {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &old);
        char byte = 0;
        for (int time = 0; time < c.times; ++time) {
            if (read(toParent[0], &byte, 1) != 1)
                break;
            kill(child, c.signalNumber);
            if (write(toChild[1], &byte, 1) != 1)
                break;
        }
        close(toParent[0]);
        close(toChild[1]);
        sigaction(SIGPIPE, &old, nullptr);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.lastEndsAtOnce) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signalNumber) << "status " << status;
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), AllTaken);
        }
    }
}

// A poll on SDL's own keyboard state counts a key that went down since the last poll as held,
// even when it is up again by the time the poll reads the state: a short tap is not lost while
// the screen waits between polls.
TEST_F(InputTest, AKeyTappedBetweenTwoPollsCountsAsHeldAtTheNextPoll)
{
    bind(Action::LineUp, Up);
    input.setKeyStateSource({});
    input.setTickSource({});
    SDL_Event event {};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = SDLK_UP;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
    input.poll();
    EXPECT_TRUE(input.pressed[Up]);
    EXPECT_EQ(input.pressedCount, 1);
    EXPECT_TRUE(input.triggered(Action::LineUp));
    // Any event ends the next wait; the tap is over by then.
    SDL_Event other {};
    other.type = SDL_USEREVENT;
    ASSERT_EQ(SDL_PushEvent(&other), 0);
    input.poll();
    EXPECT_FALSE(input.pressed[Up]);
    EXPECT_EQ(input.wait[Up], 0);
}

// On SDL's own buttons and clock, with nothing pressed, a poll waits. The poll hook (the music
// player's service) runs again and again meanwhile, and a change it reports ends the wait, so that
// the player view shows the next track; a screen with work pending is not kept waiting at all.
TEST_F(InputTest, AWaitingPollEndsWhenThePollHookChangesSomethingAndNotAtAllWithWorkPending)
{
    input.setKeyStateSource({});
    input.setTickSource({});
    SDL_Event event;
    while (SDL_PollEvent(&event) > 0) {
    }
    int calls = 0;
    input.setPollHook([&] { return ++calls >= 3; });
    input.poll();
    EXPECT_EQ(calls, 3);
    calls = 0;
    // The hook ends the wait only after many calls, should the poll wait after all.
    input.setPollHook([&] { return ++calls >= 50; });
    input.workPending();
    input.poll();
    EXPECT_EQ(calls, 1);
    input.setPollHook({});
}

// A screen at rest does not look at the buttons in short steps: its poll blocks and wakes about
// once a second, so the poll hook (run after every wake-up) is run a few times over two seconds
// of rest, not a few hundred. The hook ends the wait once the rest is over.
TEST_F(InputTest, AWaitingPollAtRestWakesAboutOnceASecond)
{
    input.setKeyStateSource({});
    input.setTickSource({});
    SDL_Event event;
    while (SDL_PollEvent(&event) > 0) {
    }
    const uint32_t start = SDL_GetTicks();
    int calls = 0;
    input.setPollHook([&] {
        ++calls;
        return SDL_GetTicks() - start >= 1500;
    });
    input.poll();
    input.setPollHook({});
    EXPECT_GE(calls, 2);
    // The first call, one wake-up a second and room for a stray signal of another test's child.
    EXPECT_LE(calls, 5) << "the poll woke " << calls << " times in " << SDL_GetTicks() - start << " ms of rest";
}

// Wake-ups asked for from another thread (as the signal handlers do) each end the wait at once:
// the hook runs after every one of them, where a poll that only woke at intervals would have run
// it twice.
TEST_F(InputTest, EveryWakeUpFromAnotherThreadRunsTheHookAgain)
{
    input.setKeyStateSource({});
    input.setTickSource({});
    SDL_Event event;
    while (SDL_PollEvent(&event) > 0) {
    }
    constexpr int WakeUps = 10;
    std::atomic<bool> done { false };
    int calls = 0;
    input.setPollHook([&] {
        ++calls;
        return done.load();
    });
    std::thread waker([&] {
        for (int i = 0; i < WakeUps; ++i) {
            usleep(20000);
            if (i == WakeUps - 1)
                done = true;
            InputWait::wakeUp();
        }
    });
    input.poll();
    waker.join();
    input.setPollHook({});
    EXPECT_GE(calls, WakeUps / 2) << "the hook ran " << calls << " times for " << WakeUps << " wake-ups";
}

TEST_F(InputTest, OpeningTheJoystickWithoutOneSaysNothing)
{
    StderrCapture errors;
    input.openJoystick();
    EXPECT_EQ(input.joystick, nullptr);
    EXPECT_EQ(errors.text(), "");
}

}
