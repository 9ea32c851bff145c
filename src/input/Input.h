#pragma once

#include "input/Buttons.h"

#include <SDL/SDL.h>
#include <cstdint>
#include <functional>

// The key of the pad that sets a button code, or SDLK_UNKNOWN for the codes no key sets.
SDLKey keyForButton(ButtonCode code);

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
    // Work that must happen on the main thread while any screen waits for buttons, run at the
    // start of every poll (the music player uses it to start the next track).
    using PollHook = std::function<void()>;

    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    void openJoystick();
    void poll();
    bool triggered(Action action);

    // Test seams for the button source and the clock. Passing an empty function restores SDL's.
    void setKeyStateSource(KeyStateSource source);
    void setTickSource(TickSource source);
    void setPollHook(PollHook hook);
    // The time in milliseconds, from the tick source.
    uint32_t ticks() const { return m_tickSource(); }
    // Forgets every held button and its timers, as if all keys had been released.
    void releaseAll();

    Binding& binding(Action action) { return bindings[static_cast<int>(action)]; }

    int32_t buttonCount = ButtonCodeCount;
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
    KeyStateSource m_keyStateSource;
    TickSource m_tickSource;
    PollHook m_pollHook;
};
