#pragma once

// Helpers of the reading benchmark: its configuration file, a monotonic clock, order statistics of
// timings, and the process's memory.

#include "TestSupport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace bench {

// Writes lumora.cfg in the workspace with the reading font, its size, the rotation and the
// justification, the clean-up options on, and loads the settings into the global display.
void loadSettings(testing_support::TempWorkspace& workspace, const std::string& fontPath, int fontSize, int rotate,
    int justify);

// Milliseconds from a monotonic clock, or, when useThreadCpuClock is set, the processor time
// this thread has used (on a busy machine the work itself, without the waits for a core).
extern bool useThreadCpuClock;
double nowMs();
// Milliseconds of processor time this thread has used.
double threadCpuMs();

// Median and 99th percentile (nearest rank) of a set of timings.
struct Summary {
    double median = 0;
    double p99 = 0;
    double max = 0;
    size_t count = 0;
};
Summary summarise(std::vector<double> samples);

// A field of /proc/self/status in kilobytes ("VmHWM", "VmRSS"), or -1.
long statusKilobytes(const char* field);
// Resets the peak resident size to the current one; false when the kernel does not allow it.
bool resetPeakMemory();

}

namespace bench {

// ---- Verdicts -----------------------------------------------------------------------------------
// Every figure the benchmark holds against a goal ends its line with a verdict from here, which
// also keeps the tally: the run ends with a non-zero status when any figure missed its goal or
// could not be measured, after everything was printed.

// "met" or "NOT MET", counted.
const char* verdict(bool met);
// A figure that could not be measured: "NOT MEASURED (reason)", counted.
std::string notMeasured(const std::string& reason);
// Prints a whole line for a figure that could not be measured: "  <what>: NOT MEASURED (reason)".
void printNotMeasured(const std::string& what, const std::string& reason);
// Prints the tally of the verdicts and gives the run's exit status: 0 only when every figure was
// measured and met its goal, and there was at least one.
int finishVerdicts();

// Why a child process's status is not a clean exit ("ended with status 3", "killed by signal
// 9"), or nothing when it exited with status 0.
std::string childFailure(int status);

// Runs `measure` in a forked child, which fills in `figures` (a plain struct, copied back through
// a pipe) and returns why it could not measure them, or nothing. Gives nothing when the child
// measured, sent its figures and exited with status 0; otherwise why not.
std::string runInChild(void* figures, size_t size, const std::function<std::string()>& measure);
template <typename Figures>
std::string measureInChild(Figures& figures, const std::function<std::string(Figures&)>& measure)
{
    static_assert(std::is_trivially_copyable<Figures>::value, "the figures cross a pipe as bytes");
    return runInChild(&figures, sizeof figures, [&] { return measure(figures); });
}

}
