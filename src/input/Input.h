#pragma once

#include "input/Buttons.h"
#include "input/InputWait.h"

#include <SDL/SDL.h>
#include <cstdint>
#include <functional>
#include <optional>

// The key of the pad that sets a button code, or SDLK_UNKNOWN for the codes no key sets.
SDLKey keyForButton(ButtonCode code);

// Thrown by Input::poll when the program is asked to end from outside: SIGTERM (a handheld's
// power-off), SIGHUP (a closed terminal), SIGINT or the window's close button. The main loop catches it and the program ends
// as after "Quit": every place and setting is stored when it changes, so nothing is left to write.
struct QuitRequest {};

// The single button-pad object. Turns the keyboard state into button codes, keeps the bindings
// of actions to buttons and chords, and answers whether an action fires now, with key delay and
// repeat kept per button code.
class Input {
public:
    // Where a poll reads the held keys from: an array indexed by SDLKey, as SDL_GetKeyState gives.
    // The default pumps SDL's events and returns SDL's own keyboard state.
    using KeyStateSource = std::function<const Uint8*()>;
    // Where the time in milliseconds comes from; the default is SDL_GetTicks.
    using TickSource = std::function<uint32_t()>;
    // Work that must happen on the main thread while any screen waits for buttons (the music
    // player uses it to start the next track). It runs at least once in every poll and again each
    // time a waiting poll wakes up (see wakeWhenChildrenEnd); it returns true when it changed
    // something a screen shows, which ends the wait.
    using PollHook = std::function<bool()>;

    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    void openJoystick();
    // Waits until something may have changed, then reads the held buttons. The wait ends at the
    // next event of the media layer (a key pressed or released), when a held button's key delay
    // or repeat runs out, or when the poll hook changed something; it is skipped after a pass in
    // which an action fired and after workPending. Throws QuitRequest when the program is asked
    // to end.
    void poll();
    bool triggered(Action action);

    // The caller has work of its own to do between presses (the reading view's working ahead):
    // the next poll only looks at the buttons and returns at once.
    void workPending();
    // The next moment after the last poll at which the key delay or repeat of a held button runs
    // out, so that an action asked for then would fire; none while no held button waits for one.
    // The wait of a poll ends at that moment.
    std::optional<uint32_t> nextKeyTime() const;
    // From now on SIGTERM, SIGHUP and SIGINT make the next poll throw QuitRequest. SIGTERM and
    // SIGHUP stay caught; a second SIGINT ends the process as if it had not been caught.
    static void catchQuitSignals();
    // From now on a child process that ends wakes a waiting poll at once, so that the poll hook
    // sees it without the poll waking at intervals to look.
    static void wakeWhenChildrenEnd();

    // Test seams for the button source and the clock. Passing an empty function restores SDL's.
    void setKeyStateSource(KeyStateSource source);
    void setTickSource(TickSource source);
    void setPollHook(PollHook hook);
    // The time in milliseconds, from the tick source.
    uint32_t ticks() const { return m_tickSource(); }
    // Forgets every held button and its timers, as if all keys had been released.
    void releaseAll();

    Binding& binding(Action action) { return bindings[static_cast<int>(action)]; }

    uint32_t lastFire[ButtonCodeCount] {};
    bool pressed[ButtonCodeCount] {};
    int32_t wait[ButtonCodeCount] {};
    SDL_Joystick* joystick = nullptr;
    int32_t pressedCount = 0;
    Binding bindings[ActionCount];

    // Settings kept by the button pad.
    int32_t KeyDelay = 0;
    int32_t KeyRepeat = 0;
    int32_t LCDShutOff = 0;
    int32_t Speed = 0;
    int32_t minSpeed = 0;

private:
    void waitForChange();
    bool takeEvents();

    KeyStateSource m_keyStateSource;
    TickSource m_tickSource;
    PollHook m_pollHook;
    // Waiting needs SDL's own keyboard state and clock: a test's button script changes between
    // polls without any event, and its clock does not move while a poll would sleep.
    bool m_sdlKeyState = true;
    bool m_sdlTicks = true;
    bool m_firedSincePoll = false;
    bool m_workPending = false;
    uint32_t m_lastPollTick = 0;
    InputWait m_inputWait;
    // Pad buttons whose key went down since the last poll, so that a tap that is over before the
    // poll still counts as held at that poll.
    bool m_pressedSincePoll[ButtonCodeCount] {};
};
