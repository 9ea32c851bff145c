#include "audio/PlayerProcess.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long a stop waits for the player after SIGTERM, and again after SIGKILL, and how often it
// looks in between.
constexpr int GraceMilliseconds = 200;
constexpr int PollMilliseconds = 2;

void sleepMilliseconds(int milliseconds)
{
    timespec pause { 0, milliseconds * 1000000L };
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) { }
}

enum class ChildState { Running, Ended, Gone };

// Whether the child has ended, without reaping it: an ended child keeps its process group
// addressable until it is reaped. Gone means it was reaped elsewhere (children ignored).
ChildState childState(pid_t pid)
{
    siginfo_t info {};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD ? ChildState::Gone : ChildState::Running;
    return info.si_pid != 0 ? ChildState::Ended : ChildState::Running;
}

// Kills what is left of an ended child's process group, then reaps the child itself. A child
// that is gone already is left alone: its number may belong to someone else by now.
void reapEnded(pid_t pid)
{
    if (childState(pid) != ChildState::Ended)
        return;
    kill(-pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
}

bool hasEnded(pid_t pid)
{
    return childState(pid) != ChildState::Running;
}

bool waitForEnd(pid_t pid, int milliseconds)
{
    for (int waited = 0;; waited += PollMilliseconds) {
        if (hasEnded(pid))
            return true;
        if (waited >= milliseconds)
            return false;
        sleepMilliseconds(PollMilliseconds);
    }
}

void signalGroup(pid_t pid, int signalNumber)
{
    // The child makes itself a group leader at once; until it has, the group does not exist yet
    // and only the child itself can be reached.
    if (kill(-pid, signalNumber) != 0)
        kill(pid, signalNumber);
}

// Everything from here to the exec runs in the forked child of a process that has other threads,
// so it uses only calls that are safe there.
[[noreturn]] void runChild(char* const* argv, int errorFd, pid_t parent)
{
    // Should this program end without its orderly shutdown (a crash, SIGKILL, a second SIGINT),
    // the player must not play on as an orphan: the kernel ends it when its parent is gone. A
    // parent that went before this was set is seen here.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    // With our own standard streams closed the error pipe may sit where the child's standard
    // input belongs: move it out of the way first.
    if (errorFd < 3) {
        int moved = fcntl(errorFd, F_DUPFD_CLOEXEC, 3);
        if (moved >= 0)
            errorFd = moved;
    }
    setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);

    int nullFd = open("/dev/null", O_RDONLY);
    if (nullFd >= 0 && nullFd != STDIN_FILENO) {
        dup2(nullFd, STDIN_FILENO);
        close(nullFd);
    }
    // Our own descriptors (the display connection, files, sockets) are not the player's business;
    // the error pipe closes itself on exec.
    if (errorFd > 3)
        close_range(3, static_cast<unsigned>(errorFd - 1), 0);
    close_range(static_cast<unsigned>(errorFd + 1), ~0U, 0);

    execvp(argv[0], argv);
    int error = errno;
    ssize_t written = write(errorFd, &error, sizeof error);
    (void)written;
    _exit(127);
}

}

PlayerProcess::~PlayerProcess()
{
    terminate();
}

std::vector<std::string> PlayerProcess::splitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : commandLine) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!field.empty())
                fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

int PlayerProcess::start(const std::string& commandLine, const std::string& file)
{
    terminate();
    std::vector<std::string> arguments = splitCommandLine(commandLine);
    if (arguments.empty())
        return ENOENT;
    arguments.push_back(file);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec closes it unread.
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0)
        return errno;

    const pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) {
        int error = errno;
        close(errorPipe[0]);
        close(errorPipe[1]);
        return error;
    }
    if (child == 0) {
        close(errorPipe[0]);
        runChild(argv.data(), errorPipe[1], parent);
    }

    close(errorPipe[1]);
    setpgid(child, child);
    int execError = 0;
    ssize_t got;
    while ((got = read(errorPipe[0], &execError, sizeof execError)) < 0 && errno == EINTR) { }
    close(errorPipe[0]);
    if (got == static_cast<ssize_t>(sizeof execError)) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
        return execError != 0 ? execError : ENOEXEC;
    }
    m_pid = child;
    return 0;
}

bool PlayerProcess::reapIfEnded()
{
    reapStrays();
    if (m_pid <= 0 || !hasEnded(m_pid))
        return false;
    reapEnded(m_pid);
    m_pid = -1;
    return true;
}

void PlayerProcess::terminate()
{
    reapStrays();
    if (m_pid <= 0)
        return;
    pid_t child = m_pid;
    m_pid = -1;
    signalGroup(child, SIGTERM);
    if (!waitForEnd(child, GraceMilliseconds)) {
        signalGroup(child, SIGKILL);
        if (!waitForEnd(child, GraceMilliseconds)) {
            // Stuck in the kernel: reap it at a later chance rather than wait here.
            m_strays.push_back(child);
            return;
        }
    }
    reapEnded(child);
}

void PlayerProcess::reapStrays()
{
    for (size_t i = 0; i < m_strays.size();) {
        if (hasEnded(m_strays[i])) {
            reapEnded(m_strays[i]);
            m_strays.erase(m_strays.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}
