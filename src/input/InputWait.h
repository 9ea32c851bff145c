#pragma once

#include <cstdint>
#include <vector>

// Blocks the main thread between two polls of the button pad until something may have changed:
// the media layer's input has data (the X server's connection on a desktop; the console the
// framebuffer driver reads its keys from on the handheld), a signal handler asked for a wake-up
// (a quit signal, a child process that ended), or a deadline passed. A screen at rest then costs
// no wake-ups at all, and a press is answered as soon as it arrives.
//
// Where the media layer's input cannot be found (another video driver, no /proc), it falls back
// to short sleeps, so a press is never answered later than one of them.
class InputWait {
public:
    InputWait() = default;
    InputWait(const InputWait&) = delete;
    InputWait& operator=(const InputWait&) = delete;

    // Finds the descriptors the media layer reads its input from. Called once the video mode is
    // set and before the joystick is opened, whose device the media layer never reads while its
    // events are ignored; the first wait calls it otherwise.
    void findMediaInput();
    // Waits until the media layer's input has data, a wake-up was asked for, or at most
    // timeoutMs milliseconds. May return early; the caller looks at what changed and waits again.
    void wait(uint32_t timeoutMs);
    // The descriptors waited on for the media layer's input (empty while it falls back to sleeps
    // or, with a video driver that has no input, waits for wake-ups only).
    const std::vector<int>& mediaFiles() const { return m_files; }

    // Makes a waiting InputWait return at once. Safe to call from a signal handler and from any
    // thread; a wake-up asked for while nobody waits ends the next wait.
    static void wakeUp();
    // Opens the pipe through which wakeUp reaches a wait. Called before any signal handler that
    // wakes is installed; safe to call again.
    static void prepareWakeUps();

private:
    enum class Source { Unknown, Files, WakeUpsOnly, Sleeps };
    void dropFilesTheMediaLayerLeftUnread();

    Source m_source = Source::Unknown;
    std::vector<int> m_files;
    // How many waits in a row found each file still readable right after the media layer had
    // taken its events: a file it does not read would otherwise end every wait at once.
    std::vector<int> m_unreadCount;
    std::vector<int> m_readableAtLastWait;
};
