#include "input/Input.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

// The longest a waiting poll blocks before it looks at the buttons and runs the poll hook again,
// should anything have been missed. Presses, releases, quit signals and a music player's end each
// end the wait at once; this only bounds the wake-ups of a screen at rest.
constexpr uint32_t LongestWaitMs = 1000;

// Set by the handler of SIGTERM, SIGHUP and SIGINT, taken by the next poll.
volatile sig_atomic_t quitSignalled = 0;

void onQuitSignal(int)
{
    quitSignalled = 1;
    InputWait::wakeUp();
}

void onChildEnded(int)
{
    InputWait::wakeUp();
}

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
    m_sdlKeyState = !source;
    m_keyStateSource = source ? std::move(source) : KeyStateSource(sdlKeyState);
}

void Input::setTickSource(TickSource source)
{
    m_sdlTicks = !source;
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
        m_pressedSincePoll[code] = false;
    }
    pressedCount = 0;
    m_firedSincePoll = false;
}

void Input::catchQuitSignals()
{
    // The handler only raises a flag and wakes a waiting poll: the poll that takes it ends the
    // screens in order. System calls it interrupts go on, so that a file being read or written is
    // not cut short.
    InputWait::prepareWakeUps();
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // SIGTERM stays caught: a power-off often sends it more than once (`timeout` sends it to the
    // program and again to its process group), and a second one must not cut the orderly end,
    // which stores the reading place and the settings, short. A second SIGINT (Ctrl-C pressed
    // again at a terminal) ends the program at once, as it would without the handler.
    // SIGHUP (a closed terminal, or a launcher that closes its own) is a request to end like
    // SIGTERM.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
}

void Input::wakeWhenChildrenEnd()
{
    InputWait::prepareWakeUps();
    struct sigaction action {};
    action.sa_handler = onChildEnded;
    sigemptyset(&action.sa_mask);
    // Stopped and resumed children are of no interest; interrupted system calls go on.
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
}

void Input::workPending()
{
    m_workPending = true;
}

void Input::openJoystick()
{
    // The media layer's input is known before the joystick's device is opened: it is never read
    // while joystick events are ignored, so a wait must not end on it.
    m_inputWait.findMediaInput();
    SDL_JoystickEventState(SDL_IGNORE);
    joystick = nullptr;
    if (SDL_NumJoysticks() > 0) {
        joystick = SDL_JoystickOpen(0);
        if (!joystick)
            fprintf(stderr, "Couldn't open joystick 0: %s\n", SDL_GetError());
    }
}

// Takes every event the media layer has queued. A key of the pad that went down is remembered
// until the next poll; a request to end the program (the window's close button, or SIGTERM,
// SIGHUP or SIGINT, caught here or turned into an event by the media layer) throws QuitRequest. Returns
// whether any event came.
bool Input::takeEvents()
{
    bool any = false;
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) > 0) {
        any = true;
        if (event.type == SDL_QUIT) {
            quit = true;
        } else if (event.type == SDL_KEYDOWN) {
            for (const PadKey& padKey : PadKeys)
                if (padKey.key == event.key.keysym.sym)
                    m_pressedSincePoll[padKey.code] = true;
        }
    }
    if (quitSignalled) {
        quitSignalled = 0;
        quit = true;
    }
    if (quit)
        throw QuitRequest();
    return any;
}

// Blocks until an event comes, the poll hook changes something, or a held button's key delay or
// repeat runs out; the poll hook runs again after every wake-up (a quit signal, a child that
// ended, or at the latest LongestWaitMs). Nothing else can make an action fire: after a pass in which none
// fired, every action the screen asks for has been asked at a moment later than every delay that
// had run out, so only a change of the buttons or a delay still to run out can make one fire.
void Input::waitForChange()
{
    const bool mayWait = m_sdlKeyState && m_sdlTicks && !m_firedSincePoll && !m_workPending;
    m_firedSincePoll = false;
    m_workPending = false;
    for (;;) {
        bool changed = takeEvents();
        if (m_pollHook && m_pollHook())
            changed = true;
        if (changed || !mayWait)
            return;
        uint32_t waitMs = LongestWaitMs;
        if (const std::optional<uint32_t> due = nextKeyTime()) {
            const int32_t left = static_cast<int32_t>(*due - m_tickSource());
            if (left <= 0)
                return;
            waitMs = std::min(waitMs, static_cast<uint32_t>(left));
        }
        m_inputWait.wait(waitMs);
    }
}

void Input::poll()
{
    waitForChange();
    pressedCount = 0;
    for (int code = 0; code < ButtonCodeCount - 1; ++code)
        pressed[code] = false;

    const Uint8* keys = m_keyStateSource();
    m_lastPollTick = m_tickSource();
    for (const PadKey& padKey : PadKeys) {
        const bool tapped = m_sdlKeyState && m_pressedSincePoll[padKey.code];
        if ((keys && keys[padKey.key]) || tapped) {
            pressed[padKey.code] = true;
            ++pressedCount;
        } else {
            lastFire[padKey.code] = 0;
            wait[padKey.code] = 0;
        }
    }
    std::fill(std::begin(m_pressedSincePoll), std::end(m_pressedSincePoll), false);
}

std::optional<uint32_t> Input::nextKeyTime() const
{
    std::optional<uint32_t> next;
    int32_t nextAhead = 0;
    for (int code = 0; code < ButtonCodeCount; ++code) {
        // A held button that has not fired since it went down fires at the first poll that asks
        // for it: no time to wait for.
        if (!pressed[code] || (lastFire[code] == 0 && wait[code] == 0))
            continue;
        // The first moment at which more than wait milliseconds have passed since the last firing.
        const uint32_t due = lastFire[code] + static_cast<uint32_t>(wait[code]) + 1;
        const int32_t ahead = static_cast<int32_t>(due - m_lastPollTick);
        // A delay that had run out by the last poll was asked for then; it fires only once the
        // buttons change.
        if (ahead <= 0)
            continue;
        if (!next || ahead < nextAhead) {
            next = due;
            nextAhead = ahead;
        }
    }
    return next;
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
    if (fired)
        m_firedSincePoll = true;
    return fired;
}
