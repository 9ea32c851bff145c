#include "reading/DocumentMemory.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr uint64_t Unknown = UINT64_MAX;

// The memory the kernel can hand out now without swapping or ending other programs
// ("MemAvailable" in /proc/meminfo); the machine's physical memory where the kernel does not
// tell it.
uint64_t availableMemory()
{
    if (FILE* info = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        unsigned long long kilobytes = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, info))
            found = std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1;
        std::fclose(info);
        if (found)
            return static_cast<uint64_t>(kilobytes) * 1024u;
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return Unknown;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

// A sum that stays at the largest number instead of wrapping round.
uint64_t sum(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

uint64_t product(uint64_t a, uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

uint64_t megabytesRoundedUp(uint64_t bytes)
{
    return bytes / (1024 * 1024) + (bytes % (1024 * 1024) != 0 ? 1 : 0);
}

bool fits(const std::string& path, uint64_t needed, uint64_t available)
{
    if (available == Unknown || needed <= available)
        return true;
    std::fprintf(stderr, "Not loading %s: it needs about %llu MB of memory and only %llu MB are available\n",
        path.c_str(), static_cast<unsigned long long>(megabytesRoundedUp(needed)),
        static_cast<unsigned long long>(available / (1024 * 1024)));
    return false;
}

// What one line costs beside its bytes: its string in the list, which the list may hold in an
// array twice the size it needs and, while it grows, in the old array too; and, for a line too
// long to be kept inside its string, the allocator's header and rounding.
constexpr uint64_t LineBookkeeping = 3 * sizeof(std::string) + 2 * sizeof(void*);

// Below this share of the available memory a document cannot need more than there is, even when
// every line is one byte long, so its lines need not be counted.
constexpr uint64_t MostBookkeepingPerByte = LineBookkeeping / 2 + 1;

}

bool documentFitsInMemory(const std::string& path, uint64_t size)
{
    return fits(path, sum(product(size, 2), 1), availableMemory());
}

bool linesFitInMemory(const std::string& path, std::string_view text, unsigned bytesPerByte)
{
    const uint64_t available = availableMemory();
    const uint64_t bytes = product(text.size(), bytesPerByte);
    if (available == Unknown || product(text.size(), MostBookkeepingPerByte + bytesPerByte) <= available)
        return true;
    // A run of line feeds ends one line, so counting them all counts at least as many lines as
    // the text gives.
    uint64_t lines = 1;
    for (const char byte : text)
        lines += byte == '\n' ? 1 : 0;
    return fits(path, sum(bytes, product(lines, LineBookkeeping)), available);
}
