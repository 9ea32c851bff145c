/*
 * Gives fuzz targets a scratch folder, a reader that cuts the input into choices, and a scripted
 * keyboard. The folder is made once per process and becomes the current directory, so the file
 * helpers take bare names. The pad plugs a key source and a clock into the global input object for
 * its lifetime; each key poll moves both the script and the clock.
 */
#include "FuzzSupport.h"

#include "shell/Globals.h"

#include <SDL/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz_support {

// The working folder, removed when the process ends normally (a crash leaves it for a look).
static std::string& workFolder()
{
    static std::string path;
    return path;
}

static void removeWorkFolder()
{
    std::error_code ignored;
    // Steps out of the folder before deleting it; errors are dropped because the process is
    // already exiting.
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(workFolder(), ignored);
}

void enterWorkFolder()
{
    static bool entered = false;
    if (entered)
        return;
    entered = true;
    struct stat info;
    const bool shared = stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0;
    std::string pattern = std::string(shared ? "/dev/shm" : "/tmp") + "/lumora-fuzz-XXXXXX";
    char* made = mkdtemp(pattern.data());
    if (!made || chdir(made) != 0) {
        perror("lumora fuzz: cannot make a working folder");
        abort();
    }
    workFolder() = made;
    // Registered after the path string is first used, so that string is destroyed only after the
    // handler has run.
    std::atexit(removeWorkFolder);
    if (symlink("/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf", "Vera.ttf") != 0
        || symlink("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "arial.ttf") != 0) {
        perror("lumora fuzz: cannot link the fonts");
        abort();
    }
    unlink("lumora.cfg");
    display.loadSettings();
}

void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

uint8_t Choices::byte()
{
    return m_at < m_size ? m_data[m_at++] : 0;
}

uint32_t Choices::word()
{
    // Bytes 01 02 at the end of the input give 0x0201, which is 513.
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(byte()) << (8 * i);
    return value;
}

std::string Choices::field()
{
    std::string text;
    while (m_at < m_size && m_data[m_at] != 0xFF)
        text += static_cast<char>(m_data[m_at++]);
    // Skips the 0xFF itself, so two in a row give an empty field.
    if (m_at < m_size)
        ++m_at;
    return text;
}

std::string Choices::rest()
{
    std::string text(reinterpret_cast<const char*>(m_data) + m_at, m_size - m_at);
    m_at = m_size;
    return text;
}

ScriptedPad::ScriptedPad(std::vector<std::vector<ButtonCode>> steps, std::vector<ButtonCode> fallback)
    : m_steps(std::move(steps))
    , m_fallback(std::move(fallback))
    , m_keys(SDLK_LAST, 0)
{
    input.releaseAll();
    input.setKeyStateSource([this] { return next(); });
    input.setTickSource([this] { return m_now; });
}

// Both sources capture this object, so they must be replaced before it goes.
ScriptedPad::~ScriptedPad()
{
    input.setKeyStateSource({});
    input.setTickSource({});
    input.releaseAll();
}

// Each step is held for one poll and released for the next, so that every step fires afresh.
const uint8_t* ScriptedPad::next()
{
    std::fill(m_keys.begin(), m_keys.end(), 0);
    // Time passes only here, 10 ticks a poll, so runs repeat exactly.
    m_now += 10;
    // With two steps, polls 0 and 2 hold them, 4, 6 and so on hold the fallback, and odd polls
    // hold nothing.
    const size_t step = m_next++;
    const std::vector<ButtonCode>* held = nullptr;
    if (step % 2 == 0)
        held = step / 2 < m_steps.size() ? &m_steps[step / 2] : &m_fallback;
    if (held)
        for (ButtonCode code : *held) {
            SDLKey key = keyForButton(code);
            if (key != SDLK_UNKNOWN)
                m_keys[key] = 1;
        }
    // The next poll overwrites this same buffer.
    return m_keys.data();
}

ButtonCode firstButton(Action action)
{
    return input.binding(action).pairs[0].first;
}

}
