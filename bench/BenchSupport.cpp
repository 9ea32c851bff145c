#include "BenchSupport.h"

#include "shell/Globals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// SDL must find its dummy drivers before the global display initialises it, so this runs before
// every ordinary static initialiser of the program.
struct HeadlessDrivers {
    HeadlessDrivers()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
};
__attribute__((init_priority(101))) HeadlessDrivers headlessDrivers;

const char* const VeraFontPath = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
const char* const SansFontPath = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

}

namespace bench {

Workspace::Workspace()
{
    char pattern[] = "/tmp/lumora-bench-XXXXXX";
    char* made = mkdtemp(pattern);
    if (!made)
        throw std::runtime_error("cannot make a temporary folder");
    m_path = made;
    m_oldWorkingDir = fs::current_path().string();
    fs::create_symlink(VeraFontPath, m_path + "/Vera.ttf");
    fs::create_symlink(SansFontPath, m_path + "/arial.ttf");
    fs::current_path(m_path);
}

Workspace::~Workspace()
{
    std::error_code ignored;
    fs::current_path(m_oldWorkingDir, ignored);
    fs::remove_all(m_path, ignored);
}

void Workspace::loadSettings(const std::string& fontPath, int fontSize, int rotate, int justify)
{
    std::ofstream out(m_path + "/lumora.cfg", std::ios::trunc);
    out << "MainFont=\"" << fontPath << "\"\n"
        << "MainFontSize=" << fontSize << "\n"
        << "MainFontBold=0\nMenuFont=\"arial.ttf\"\nMenuFontSize=12\nMenuFontBold=0\n"
        << "MainFG=\"FFFFFF\"\nMainBG=\"000000\"\nStatBarBG=\"FF0000\"\nMenuHiBG=\"8080FF\"\n"
        << "Rotate=" << rotate << "\n"
        << "CurrentFile=\"\"\nDocBase=\"/\"\nAudioBase=\"/\"\nBackground=\"\"\n"
        << "JustifyText=" << justify << "\n"
        << "FixGutenburg=1\nScrollBarPos=1\nConvertExtended=1\nLanguage=\"\"\n";
    out.close();
    display.loadSettings();
}

double nowMs()
{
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
