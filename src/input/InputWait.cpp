#include "input/InputWait.h"

#include <SDL/SDL.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The longest sleep when the media layer's input cannot be waited on: a press is answered at most
// this much later than by a poll that never sleeps.
constexpr uint32_t LongestSleepMs = 8;

// A file that is still readable right after the media layer took its events this many waits in a
// row is one it does not read; it is no longer waited on.
constexpr int UnreadWaitsBeforeDropping = 3;

// Device numbers of terminals (virtual consoles, /dev/tty, /dev/console) and of input devices.
constexpr unsigned TerminalMajor = 4;
constexpr unsigned OtherTerminalMajor = 5;
constexpr unsigned InputMajor = 13;
// Input devices below this minor number are joysticks (/dev/input/js*), which the media layer
// never reads while their events are ignored.
constexpr unsigned FirstNonJoystickMinor = 32;

// The pipe through which wakeUp ends a wait: read end, write end.
int wakePipe[2] = { -1, -1 };

enum class FileKind { Other, Socket, KeyboardConsole, InputDevice };

FileKind kindOf(int fd)
{
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return FileKind::Other;
    if (S_ISSOCK(status.st_mode))
        return FileKind::Socket;
    if (!S_ISCHR(status.st_mode))
        return FileKind::Other;
    const unsigned major = ::major(status.st_rdev);
    const unsigned minor = ::minor(status.st_rdev);
    if (major == TerminalMajor || major == OtherTerminalMajor) {
        // The framebuffer driver puts the console it reads its keys from into raw key codes; a
        // terminal in any other mode is not read by it.
        long mode = 0;
        if (ioctl(fd, KDGKBMODE, &mode) == 0 && (mode == K_MEDIUMRAW || mode == K_RAW))
            return FileKind::KeyboardConsole;
        return FileKind::Other;
    }
    if (major == InputMajor && minor >= FirstNonJoystickMinor)
        return FileKind::InputDevice;
    return FileKind::Other;
}

// The open descriptors of this process from 3 on (the standard streams are the caller's, not the
// media layer's), except the wake-up pipe; empty when /proc cannot be read.
std::vector<int> openDescriptors()
{
    std::vector<int> fds;
    DIR* directory = opendir("/proc/self/fd");
    if (!directory)
        return fds;
    const int own = dirfd(directory);
    while (const dirent* entry = readdir(directory)) {
        char* end = nullptr;
        const long fd = strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd < 3 || fd == own || fd == wakePipe[0] || fd == wakePipe[1])
            continue;
        fds.push_back(static_cast<int>(fd));
    }
    closedir(directory);
    std::sort(fds.begin(), fds.end());
    return fds;
}

void drainWakePipe()
{
    char bytes[64];
    while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

}

void InputWait::prepareWakeUps()
{
    if (wakePipe[0] >= 0)
        return;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakePipe[0] = fds[0];
        wakePipe[1] = fds[1];
    }
}

void InputWait::wakeUp()
{
    if (wakePipe[1] < 0)
        return;
    // A full pipe already holds a wake-up. The error number belongs to whatever the signal
    // interrupted.
    const int savedErrno = errno;
    const char byte = 1;
    ssize_t written = write(wakePipe[1], &byte, 1);
    (void)written;
    errno = savedErrno;
}

void InputWait::findMediaInput()
{
    m_files.clear();
    m_unreadCount.clear();
    m_readableAtLastWait.clear();
    m_source = Source::Unknown;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_GetVideoSurface())
        return;
    char name[32] = "";
    SDL_VideoDriverName(name, sizeof name);
    const std::string driver = name;
    if (driver == "dummy") {
        // Its screen has no input: only wake-ups and deadlines end a wait.
        m_source = Source::WakeUpsOnly;
        return;
    }
    for (int fd : openDescriptors()) {
        const FileKind kind = kindOf(fd);
        // The X server's connection is the desktop driver's only socket; the console in raw key
        // mode and a mouse or event device are what the framebuffer driver reads.
        const bool read = driver == "x11" ? kind == FileKind::Socket
            : driver == "fbcon"           ? kind == FileKind::KeyboardConsole || kind == FileKind::InputDevice
                                          : false;
        if (read)
            m_files.push_back(fd);
    }
    m_unreadCount.assign(m_files.size(), 0);
    m_source = m_files.empty() ? Source::Sleeps : Source::Files;
}

void InputWait::dropFilesTheMediaLayerLeftUnread()
{
    for (int fd : m_readableAtLastWait) {
        const auto found = std::find(m_files.begin(), m_files.end(), fd);
        if (found == m_files.end())
            continue;
        const size_t index = static_cast<size_t>(found - m_files.begin());
        pollfd entry { fd, POLLIN, 0 };
        const bool stillReadable = poll(&entry, 1, 0) > 0;
        m_unreadCount[index] = stillReadable ? m_unreadCount[index] + 1 : 0;
        if (m_unreadCount[index] >= UnreadWaitsBeforeDropping) {
            m_files.erase(m_files.begin() + static_cast<long>(index));
            m_unreadCount.erase(m_unreadCount.begin() + static_cast<long>(index));
        }
    }
    m_readableAtLastWait.clear();
    if (m_files.empty())
        m_source = Source::Sleeps;
}

void InputWait::wait(uint32_t timeoutMs)
{
    if (m_source == Source::Unknown)
        findMediaInput();
    prepareWakeUps();
    if (m_source == Source::Unknown || m_source == Source::Sleeps || wakePipe[0] < 0) {
        SDL_Delay(std::min(timeoutMs, LongestSleepMs));
        return;
    }
    if (m_source == Source::Files)
        dropFilesTheMediaLayerLeftUnread();
    if (m_source == Source::Sleeps) {
        SDL_Delay(std::min(timeoutMs, LongestSleepMs));
        return;
    }

    std::vector<pollfd> entries;
    entries.push_back({ wakePipe[0], POLLIN, 0 });
    for (int fd : m_files)
        entries.push_back({ fd, POLLIN, 0 });
    const int ready = poll(entries.data(), entries.size(), static_cast<int>(std::min<uint32_t>(timeoutMs, 0x7fffffff)));
    if (ready <= 0)
        return;
    if (entries[0].revents != 0)
        drainWakePipe();
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].revents != 0)
            m_readableAtLastWait.push_back(entries[i].fd);
}
