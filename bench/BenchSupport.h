#pragma once

// Helpers of the reading benchmark: a temporary working folder with the fonts and a
// configuration file, a monotonic clock, order statistics of timings, and the process's memory.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// A temporary folder that is the working folder while the object lives. It holds links to the
// fonts under the names the configuration uses ("Vera.ttf", "arial.ttf").
class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::string& path() const { return m_path; }
    // Writes lumora.cfg with the reading font, its size, the rotation and the justification, the
    // clean-up options on, and loads the settings into the global display.
    void loadSettings(const std::string& fontPath, int fontSize, int rotate, int justify);

private:
    std::string m_path;
    std::string m_oldWorkingDir;
};

// Milliseconds from a monotonic clock.
double nowMs();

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
