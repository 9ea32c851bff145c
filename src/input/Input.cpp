#include "input/Input.h"

#include <cstdio>

namespace {

// The keys of the pad, in the order a poll looks at them, and the button code each one sets.
struct PadKey {
    SDLKey key;
    ButtonCode code;
};

const PadKey PadKeys[] = {
    { SDLK_LEFT, 2 },
    { SDLK_RIGHT, 6 },
    { SDLK_UP, 0 },
    { SDLK_SPACE, 15 },
    { SDLK_DOWN, 4 },
    { SDLK_LSHIFT, 14 },
    { SDLK_LALT, 13 },
    { SDLK_RETURN, 8 },
    { SDLK_ESCAPE, 9 },
    { SDLK_BACKSPACE, 17 },
    { SDLK_TAB, 16 },
    { SDLK_LCTRL, 12 },
};

const Uint8* sdlKeyState()
{
    SDL_PumpEvents();
    return SDL_GetKeyState(nullptr);
}

uint32_t sdlTicks()
{
    return SDL_GetTicks();
}

bool isPadCode(ButtonCode code)
{
    return code >= 0 && code < ButtonCodeCount;
}

}

SDLKey keyForButton(ButtonCode code)
{
    for (const PadKey& padKey : PadKeys)
        if (padKey.code == code)
            return padKey.key;
    return SDLK_UNKNOWN;
}

Input::Input()
    : m_keyStateSource(sdlKeyState)
    , m_tickSource(sdlTicks)
{
}

Input::~Input()
{
    if (joystick)
        SDL_JoystickClose(joystick);
    joystick = nullptr;
}

void Input::setKeyStateSource(KeyStateSource source)
{
    m_keyStateSource = source ? std::move(source) : KeyStateSource(sdlKeyState);
}

void Input::setTickSource(TickSource source)
{
    m_tickSource = source ? std::move(source) : TickSource(sdlTicks);
}

void Input::setPollHook(PollHook hook)
{
    m_pollHook = std::move(hook);
}

void Input::releaseAll()
{
    for (int code = 0; code < ButtonCodeCount; ++code) {
        pressed[code] = false;
        lastFire[code] = 0;
        wait[code] = 0;
    }
    pressedCount = 0;
}

void Input::openJoystick()
{
    SDL_JoystickEventState(SDL_IGNORE);
    joystick = nullptr;
    if (SDL_NumJoysticks() > 0) {
        joystick = SDL_JoystickOpen(0);
        if (!joystick)
            fprintf(stderr, "Couldn't open joystick 0: %s\n", SDL_GetError());
    }
}

void Input::poll()
{
    if (m_pollHook)
        m_pollHook();
    pressedCount = 0;
    for (int code = 0; code < ButtonCodeCount - 1; ++code)
        pressed[code] = false;

    const Uint8* keys = m_keyStateSource();
    for (const PadKey& padKey : PadKeys) {
        if (keys && keys[padKey.key]) {
            pressed[padKey.code] = true;
            ++pressedCount;
        } else {
            lastFire[padKey.code] = 0;
            wait[padKey.code] = 0;
        }
    }
}

bool Input::triggered(Action action)
{
    int index = static_cast<int>(action);
    if (index < 0 || index >= ActionCount)
        return false;
    const uint32_t now = m_tickSource();
    bool fired = false;
    for (const ButtonPair& pair : bindings[index].pairs) {
        // Codes from a hand-edited file may lie outside the pad; they never match.
        if (!isPadCode(pair.first) || !pressed[pair.first])
            continue;
        bool matches;
        if (pair.second == NoButton)
            matches = pressedCount == 1;
        else
            matches = isPadCode(pair.second) && pressed[pair.second];
        if (matches && wait[pair.first] < static_cast<int32_t>(now - lastFire[pair.first])) {
            lastFire[pair.first] = now;
            fired = true;
            wait[pair.first] = (wait[pair.first] == 0) ? KeyDelay : KeyRepeat;
        }
    }
    return fired;
}
