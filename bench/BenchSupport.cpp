/*
 * Gives the benchmark its clock, order statistics, memory readings, verdict tally and forked
 * measurements. A caller takes the difference of two nowMs() readings, collects such samples for
 * summarise, and then has the figure judged by verdict or recorded as not measured. The tally
 * lives in the memory of one process, so a verdict given inside the child of runInChild would
 * never reach the parent. finishVerdicts reads the tally and therefore comes last.
 */
#include "BenchSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace bench {

void loadSettings(testing_support::TempWorkspace& workspace, const std::string& fontPath, int fontSize, int rotate,
    int justify)
{
    std::ostringstream out;
    out << "MainFont=\"" << fontPath << "\"\n"
        << "MainFontSize=" << fontSize << "\n"
        << "MainFontBold=0\nMenuFont=\"arial.ttf\"\nMenuFontSize=12\nMenuFontBold=0\n"
        << "MainFG=\"FFFFFF\"\nMainBG=\"000000\"\nStatBarBG=\"FF0000\"\nMenuHiBG=\"8080FF\"\n"
        << "Rotate=" << rotate << "\n"
        << "CurrentFile=\"\"\nDocBase=\"/\"\nAudioBase=\"/\"\nBackground=\"\"\n"
        << "JustifyText=" << justify << "\n"
        << "FixGutenburg=1\nScrollBarPos=1\nConvertExtended=1\nLanguage=\"\"\n";
    workspace.loadConfig(out.str());
}

// Picks the clock behind nowMs(), so it must not change between the two readings of one interval:
// the two clocks count from different origins.
bool useThreadCpuClock = false;

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double nowMs()
{
    if (useThreadCpuClock)
        return threadCpuMs();
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The samples come by value because they are sorted here. An empty set gives count 0 and leaves
// the other figures at 0.
Summary summarise(std::vector<double> samples)
{
    Summary summary;
    summary.count = samples.size();
    if (samples.empty())
        return summary;
    std::sort(samples.begin(), samples.end());
    size_t n = samples.size();
    summary.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    // The rank counts from 1 and is rounded up: five samples give 4.95, so rank 5 and index 4.
    // Below 100 samples this is always the largest one.
    size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n)));
    summary.p99 = samples[std::max<size_t>(rank, 1) - 1];
    summary.max = samples.back();
    return summary;
}

long statusKilobytes(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long value = -1;
    size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        // The colon keeps a field from matching a longer name that begins with it.
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return value;
}

bool resetPeakMemory()
{
    FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return false;
    bool ok = std::fputs("5", refs) >= 0;
    // The text is buffered, so a refusal by the kernel may show only when fclose writes it out.
    // fclose stands first so that it runs even after a failed fputs.
    return std::fclose(refs) == 0 && ok;
}

}

namespace bench {

namespace {
int metCount = 0;
int notMetCount = 0;
std::vector<std::string> notMeasuredReasons;

std::string countNotMeasured(const std::string& what, const std::string& reason)
{
    notMeasuredReasons.push_back(what.empty() ? reason : what + ": " + reason);
    return "NOT MEASURED (" + reason + ")";
}
}

const char* verdict(bool met)
{
    ++(met ? metCount : notMetCount);
    return met ? "met" : "NOT MET";
}

std::string notMeasured(const std::string& reason)
{
    return countNotMeasured(std::string(), reason);
}

void printNotMeasured(const std::string& what, const std::string& reason)
{
    std::printf("  %s: %s\n", what.c_str(), countNotMeasured(what, reason).c_str());
}

int finishVerdicts()
{
    std::printf("\nverdicts of the run: %d met, %d NOT MET, %zu NOT MEASURED\n", metCount, notMetCount,
        notMeasuredReasons.size());
    for (const std::string& reason : notMeasuredReasons)
        std::printf("  not measured: %s\n", reason.c_str());
    if (metCount + notMetCount == 0)
        std::printf("  no figure was held against its goal\n");
    std::fflush(stdout);
    return metCount > 0 && notMetCount == 0 && notMeasuredReasons.empty() ? 0 : 1;
}

std::string childFailure(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? std::string() : "ended with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "was killed by signal " + std::to_string(WTERMSIG(status));
    return "ended in an unknown way (status " + std::to_string(status) + ")";
}

std::string runInChild(void* figures, size_t size, const std::function<std::string()>& measure)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::string("no pipe to the measuring child: ") + std::strerror(errno);
    // Text still buffered at the fork would exist in both processes, and a flush in the child
    // would print it a second time.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return std::string("the measuring child could not be started: ") + std::strerror(errno);
    }
    // The child fills its own copy of the figures; the parent's copy stays as it was until the
    // bytes come through the pipe.
    if (child == 0) {
        close(pipeEnds[0]);
        std::string reason = measure();
        // The figures, then the reason the child could not measure them (empty when it could).
        bool sent = write(pipeEnds[1], figures, size) == static_cast<ssize_t>(size)
            && write(pipeEnds[1], reason.data(), reason.size()) == static_cast<ssize_t>(reason.size());
        close(pipeEnds[1]);
        _exit(sent ? 0 : 3);
    }
    // While the parent holds a write end open, read never reports the end of the data and the loop
    // below would not finish.
    close(pipeEnds[1]);
    std::string received;
    char buffer[4096];
    // Reading to the end comes before waitpid: a child with more to send than the pipe holds would
    // block in write while the parent waited for it.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        received.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::string failure = childFailure(status);
    if (!failure.empty())
        return "the measuring child " + failure;
    if (received.size() < size)
        return "the measuring child sent no figures";
    std::memcpy(figures, received.data(), size);
    // What follows the figures is the child's reason: with 8 bytes of figures, 30 received bytes
    // leave 22 of text, and 8 leave none.
    return received.substr(size);
}

}
