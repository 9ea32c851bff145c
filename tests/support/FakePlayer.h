#pragma once

// A stand-in for the external media player: a small shell script that records how it was started
// and every line that arrives through the control pipe, the way the real player in slave mode
// reads it (the pipe held open for reading and writing, so that one command after another
// arrives). The global AudioPlayer is pointed at it and at a control pipe in the given folder.
//
// What the script does depends on the played file's name: a name containing "ends" makes it quit
// by itself as soon as it is ready, one containing "stubborn" makes it ignore SIGTERM, and one
// containing "deaf" makes it never open the pipe (a player still starting up).
//
// The log has one line per event: "start PID", "argv0 PATH", "arg TEXT" for every argument,
// "ready PID" once the pipe is open (or "deaf PID" instead), "got LINE" for every command line
// read.

#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

class FakePlayer {
public:
    explicit FakePlayer(const std::string& folder);
    ~FakePlayer();
    FakePlayer(const FakePlayer&) = delete;
    FakePlayer& operator=(const FakePlayer&) = delete;

    const std::string& scriptPath() const { return m_script; }
    const std::string& pipePath() const { return m_pipe; }

    std::vector<std::string> logLines() const;
    // The values of the log lines that start with the word, in order.
    std::vector<std::string> linesOf(const std::string& word) const;
    // The arguments (after the program) of every start, in order.
    std::vector<std::vector<std::string>> starts() const;
    // Waits until the log holds at least count lines of the word; false after a few seconds.
    bool waitFor(const std::string& word, size_t count) const;
    // The process of the latest start that got ready, or -1.
    pid_t latestPid() const;

private:
    std::string m_script;
    std::string m_pipe;
    std::string m_log;
};

// Whether a process with this id still exists (zombies count as gone only once reaped).
bool processExists(pid_t pid);

}
