#include "reading/DocumentMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr uint64_t Unknown = UINT64_MAX;

// The most memory a load holds at once, in tenths of a byte per byte of the document. The lines
// are cut and cleaned up in the buffer the file is read into (four bytes a line beside it); a
// text in a single-byte code page is converted in that buffer too, which grows to its UTF-8 (up to
// 1.8 times a Cyrillic file); only iconv's conversions (UTF-16, multi-byte encodings) hold the
// file and its UTF-8 at once. Measured by the benchmark as the peak resident memory above a small
// book through a read-through: 1.22 times the lines of a 10 MB e-text; the figure covers the
// converted Cyrillic text and its row breaks. This is the one figure to change when the load path
// changes.
constexpr uint64_t LoadPeakTenthsPerByte = 20;

// Room kept beyond the measured peak: a quarter more, for documents whose lines cost more than the
// measured ones, and a few megabytes for what the program itself allocates while it shows the
// first page.
constexpr uint64_t MarginQuartersOfPeak = 1;
constexpr uint64_t MarginBytes = 4u * 1024 * 1024;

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

// The first number in a file (a cgroup's limit or use); Unknown when the file cannot be read or
// holds no number ("max": no limit).
uint64_t numberIn(const std::string& path)
{
    uint64_t value = Unknown;
    if (FILE* file = std::fopen(path.c_str(), "re")) {
        unsigned long long number = 0;
        if (std::fscanf(file, "%llu", &number) == 1)
            value = static_cast<uint64_t>(number);
        std::fclose(file);
    }
    return value;
}

// The value of a "name value" line of a cgroup's memory.stat, or 0.
uint64_t statValue(const std::string& path, const char* name)
{
    uint64_t value = 0;
    if (FILE* file = std::fopen(path.c_str(), "re")) {
        char key[64];
        unsigned long long number = 0;
        while (std::fscanf(file, "%63s %llu", key, &number) == 2)
            if (std::strcmp(key, name) == 0) {
                value = static_cast<uint64_t>(number);
                break;
            }
        std::fclose(file);
    }
    return value;
}

// How much memory the process's memory cgroup, and each cgroup above it, lets it take on: the
// limit less the use, where the use leaves out file pages that can be dropped (as MemAvailable
// counts them). Control group version 2 (one "0::/path" line in /proc/self/cgroup) and version 1
// (a line naming the "memory" controller) are both read; Unknown when no limit applies.
uint64_t cgroupRoom()
{
    FILE* groups = std::fopen("/proc/self/cgroup", "re");
    if (!groups)
        return Unknown;
    uint64_t room = Unknown;
    char line[1024];
    while (std::fgets(line, sizeof line, groups)) {
        std::string entry(line);
        if (!entry.empty() && entry.back() == '\n')
            entry.pop_back();
        const size_t first = entry.find(':');
        const size_t second = first == std::string::npos ? std::string::npos : entry.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = "," + entry.substr(first + 1, second - first - 1) + ",";
        std::string path = entry.substr(second + 1);
        const bool version2 = entry.compare(0, first, "0") == 0 && controllers == ",,";
        const bool version1 = controllers.find(",memory,") != std::string::npos;
        if (!version1 && !version2)
            continue;
        const std::string root = version2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
        const char* limitName = version2 ? "/memory.max" : "/memory.limit_in_bytes";
        const char* useName = version2 ? "/memory.current" : "/memory.usage_in_bytes";
        const char* droppable = version2 ? "inactive_file" : "total_inactive_file";
        // Every cgroup from the process's own up to the top limits it.
        for (;;) {
            const std::string folder = root + (path == "/" ? "" : path);
            const uint64_t limit = numberIn(folder + limitName);
            const uint64_t use = numberIn(folder + useName);
            // Version 1 tells "no limit" by a number near the largest a page count allows.
            if (limit != Unknown && use != Unknown && limit < (uint64_t(1) << 62)) {
                const uint64_t dropped = std::min(use, statValue(folder + "/memory.stat", droppable));
                const uint64_t held = use - dropped;
                room = std::min(room, limit > held ? limit - held : 0);
            }
            if (path.empty() || path == "/")
                break;
            const size_t slash = path.rfind('/');
            path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
        }
    }
    std::fclose(groups);
    return room;
}

// How much address space the process may still map under its RLIMIT_AS (ulimit -v); Unknown
// when it has no such limit.
uint64_t addressSpaceRoom()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return Unknown;
    uint64_t used = 0;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned long long kilobytes = 0;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmSize: %llu kB", &kilobytes) == 1) {
                used = static_cast<uint64_t>(kilobytes) * 1024u;
                break;
            }
        std::fclose(status);
    }
    const uint64_t most = static_cast<uint64_t>(limit.rlim_cur);
    return most > used ? most - used : 0;
}

// The memory the kernel can hand out now without swapping or ending other programs
// ("MemAvailable" in /proc/meminfo); the machine's physical memory where the kernel does not
// tell it.
uint64_t machineRoom()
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

// The memory a load may take now: the least of what the machine has available, what the
// process's memory cgroup allows and what its address-space limit allows, with the name of the
// bound that decided.
struct Room {
    uint64_t bytes = Unknown;
    const char* bound = "";
};

Room availableMemory()
{
    Room room { machineRoom(), "available" };
    const uint64_t cgroup = cgroupRoom();
    if (cgroup < room.bytes)
        room = Room { cgroup, "left under the memory limit of its control group" };
    const uint64_t addressSpace = addressSpaceRoom();
    if (addressSpace < room.bytes)
        room = Room { addressSpace, "left under its address-space limit" };
    return room;
}

bool fits(const std::string& path, uint64_t needed, const Room& room)
{
    if (room.bytes == Unknown || needed <= room.bytes)
        return true;
    std::fprintf(stderr, "Not loading %s: it needs about %llu MB of memory and only %llu MB are %s\n", path.c_str(),
        static_cast<unsigned long long>(megabytesRoundedUp(needed)),
        static_cast<unsigned long long>(room.bytes / (1024 * 1024)), room.bound);
    return false;
}

// What one line costs beside its bytes: four bytes in the table of where each line begins, which
// grows as the lines are made (to twice what it needs at most, and the old table while it is
// copied).
constexpr uint64_t LineBookkeeping = 3 * sizeof(uint32_t);

// Below this share of the available memory a document cannot need more than there is, even when
// every line is one byte long, so its lines need not be counted.
constexpr uint64_t MostBookkeepingPerByte = LineBookkeeping / 2 + 1;

}

uint64_t loadNeeds(uint64_t size)
{
    const uint64_t peak = product(size, LoadPeakTenthsPerByte) / 10 + 1;
    return sum(sum(peak, peak / 4 * MarginQuartersOfPeak), MarginBytes);
}

bool documentFitsInMemory(const std::string& path, uint64_t size, uint64_t held)
{
    const uint64_t needed = loadNeeds(size);
    return fits(path, needed - std::min(needed, held), availableMemory());
}

bool linesFitInMemory(const std::string& path, std::string_view text, unsigned bytesPerByte)
{
    const Room room = availableMemory();
    const uint64_t bytes = product(text.size(), bytesPerByte);
    if (room.bytes == Unknown || product(text.size(), MostBookkeepingPerByte + bytesPerByte) <= room.bytes)
        return true;
    // A run of line feeds ends one line, so counting them all counts at least as many lines as
    // the text gives.
    uint64_t lines = 1;
    for (const char byte : text)
        lines += byte == '\n' ? 1 : 0;
    return fits(path, sum(bytes, product(lines, LineBookkeeping)), room);
}
