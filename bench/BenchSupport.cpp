#include "BenchSupport.h"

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

Summary summarise(std::vector<double> samples)
{
    Summary summary;
    summary.count = samples.size();
    if (samples.empty())
        return summary;
    std::sort(samples.begin(), samples.end());
    size_t n = samples.size();
    summary.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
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
    return std::fclose(refs) == 0 && ok;
}

}
