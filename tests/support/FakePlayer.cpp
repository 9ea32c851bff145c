/*
 * Writes a shell script into the given folder, points AudioPlayer at it, and answers questions
 * about it from the log the script appends to. That log is the only channel back, and each query
 * reads it afresh, so an answer holds only for the moment it was taken. The script runs as its own
 * process, so a test calls waitFor before it relies on a line or a pid.
 */
#include "FakePlayer.h"

#include "audio/AudioPlayer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace testing_support {

namespace {

std::string scriptText(const std::string& logPath)
{
    // The log path stands between single quotes, so it must not contain one. The deaf branch uses
    // exec, which keeps the logged pid for the sleep, and an ignored TERM stays ignored across it.
    return "#!/bin/sh\n"
           "log='" + logPath + "'\n"
           "echo \"start $$\" >> \"$log\"\n"
           "echo \"argv0 $0\" >> \"$log\"\n"
           "pipe=\n"
           "last=\n"
           "for a in \"$@\"; do\n"
           "  echo \"arg $a\" >> \"$log\"\n"
           "  case \"$a\" in file=*) pipe=\"${a#file=}\" ;; esac\n"
           "  last=\"$a\"\n"
           "done\n"
           "case \"$last\" in *stubborn*) trap '' TERM ;; esac\n"
           "case \"$last\" in *deaf*) echo \"deaf $$\" >> \"$log\"; exec sleep 600 ;; esac\n"
           "exec 3<> \"$pipe\"\n"
           "echo \"ready $$\" >> \"$log\"\n"
           "case \"$last\" in *ends*) exit 0 ;; esac\n"
           "while IFS= read -r line <&3; do echo \"got $line\" >> \"$log\"; done\n";
}

}

FakePlayer::FakePlayer(const std::string& folder)
    : m_script(folder + "/fake_player.sh")
    , m_pipe(folder + "/control_pipe")
    , m_log(folder + "/player.log")
{
    std::ofstream(m_script) << scriptText(m_log);
    chmod(m_script.c_str(), 0700);
    // Opening for writing creates the log or empties an earlier one.
    std::ofstream(m_log).flush();
    AudioPlayer::setPlayerPath(m_script);
    AudioPlayer::setPipePath(m_pipe);
}

FakePlayer::~FakePlayer()
{
    // These paths are static settings, which would otherwise still name this object's files after
    // it is gone.
    AudioPlayer::setPlayerPath("");
    AudioPlayer::setPipePath("");
}

std::vector<std::string> FakePlayer::logLines() const
{
    std::ifstream in(m_log);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> FakePlayer::linesOf(const std::string& word) const
{
    std::vector<std::string> values;
    // The space keeps "arg" from also matching the "argv0" lines.
    const std::string prefix = word + " ";
    for (const std::string& line : logLines())
        if (line.compare(0, prefix.size(), prefix) == 0)
            values.push_back(line.substr(prefix.size()));
    return values;
}

std::vector<std::vector<std::string>> FakePlayer::starts() const
{
    std::vector<std::vector<std::string>> result;
    for (const std::string& line : logLines()) {
        // The lines "start 7", "arg a", "arg b", "start 9" give {a, b} and {}.
        if (line.rfind("start ", 0) == 0)
            result.emplace_back();
        else if (line.rfind("arg ", 0) == 0 && !result.empty())
            result.back().push_back(line.substr(4));
    }
    return result;
}

bool FakePlayer::waitFor(const std::string& word, size_t count) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (linesOf(word).size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

pid_t FakePlayer::latestPid() const
{
    std::vector<std::string> ready = linesOf("ready");
    // A deaf start logs no "ready" line, so it is passed over here.
    return ready.empty() ? -1 : static_cast<pid_t>(std::stol(ready.back()));
}

bool processExists(pid_t pid)
{
    // Signal 0 only tests for the process, and an error other than ESRCH, such as EPERM, means it
    // is there. Zero and negative ids would address groups of processes, so they count as absent.
    return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH);
}

}
