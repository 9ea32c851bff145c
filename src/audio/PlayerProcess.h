#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The external player's child process. It is started in a process group of its own, watched
// without ever waiting for it, and ended with SIGTERM, a short grace period and then SIGKILL, so
// that neither a stop nor an exit can hang on a player that ignores SIGTERM.
class PlayerProcess {
public:
    PlayerProcess() = default;
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // Splits the command line at blanks, appends the file as the last argument and starts it
    // (a program name without "/" is looked up on PATH). The child reads nothing from our
    // standard input. Returns 0, or the error number of a failed fork or exec; after a failure
    // no child is left.
    int start(const std::string& commandLine, const std::string& file);
    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // True when the child has ended by itself since it was started; it is then reaped (with
    // anything left in its process group) and running() turns false. Never waits.
    bool reapIfEnded();
    // Ends the child and its process group and reaps it. Waits at most a few tenths of a
    // second; a child that is still there after SIGKILL is reaped later.
    void terminate();

    // The blank-separated fields of a command line, as the mixer library splits its music
    // command.
    static std::vector<std::string> splitCommandLine(const std::string& commandLine);

private:
    void reapStrays();

    pid_t m_pid = -1;
    std::vector<pid_t> m_strays;
};
