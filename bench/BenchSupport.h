#pragma once

// Helpers of the reading benchmark: its configuration file, a monotonic clock, order statistics of
// timings, and the process's memory.

#include "TestSupport.h"

#include <cstdint>
#include <string>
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
