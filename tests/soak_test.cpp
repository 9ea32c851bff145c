// A long soak through the real main loop: at least 100,000 random button presses (seeded, so a
// failure can be replayed) over the sample library, reaching the reading view, the main menu, the
// browser, the player view and the settings editor with its pages and pickers. Whenever the user
// quits, the program starts again as it would from the shell, until the presses are used up.
//
// Checked: no crash, no hang (the run ends when its script is used up), memory flat (the resident
// size at the end is compared with the one after a tenth of the presses), and, in the sanitizer
// build, no leak (LeakSanitizer runs when the test program ends).
//
// LUMORA_SOAK_PRESSES sets another number of presses; LUMORA_SOAK_SEED another seed.

#include "TestSupport.h"

#include "shell/DocumentSelection.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif

long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long total = 0;
    long resident = 0;
    statm >> total >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long numberFromEnvironment(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// Sends the program's diagnostics (volume without a mixer device, right-to-left rows once a
// language file makes text right-to-left) away for the duration of the soak.
class QuietErrors {
public:
    QuietErrors()
    {
        std::fflush(stderr);
        m_saved = dup(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~QuietErrors()
    {
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
    }

private:
    int m_saved = -1;
};

// The button presses of one soak: mostly the pad's actions as they are bound at the start, with
// held keys that repeat, chords of two buttons, and now and then random buttons.
void addRandomPresses(ScriptedButtons& script, std::mt19937& random, long presses, std::function<void(long)> at)
{
    struct Weighted {
        Action action;
        int weight;
    };
    static const Weighted Actions[] = {
        { Action::LineDown, 14 }, { Action::PageDown, 12 }, { Action::LineUp, 10 }, { Action::PageUp, 8 },
        { Action::Left, 6 }, { Action::Right, 6 }, { Action::Select, 14 }, { Action::Exit, 6 },
        { Action::Menu, 4 }, { Action::Player, 3 }, { Action::VolUp, 2 }, { Action::VolDown, 2 },
        { Action::GoStart, 1 }, { Action::GoEnd, 1 }, { Action::Hibernate, 1 },
    };
    int totalWeight = 0;
    for (const Weighted& w : Actions)
        totalWeight += w.weight;
    std::vector<ButtonPair> pairs;
    for (const Weighted& w : Actions)
        pairs.push_back(input.binding(w.action).pairs[0]);

    for (long press = 0; press < presses; ++press) {
        at(press);
        const int kind = static_cast<int>(random() % 100);
        if (kind < 3) {
            // Random buttons, one or two at once.
            std::vector<ButtonCode> codes { static_cast<ButtonCode>(random() % 19) };
            if (random() % 2)
                codes.push_back(static_cast<ButtonCode>(random() % 19));
            script.tapCodes(codes);
            continue;
        }
        int pick = static_cast<int>(random() % static_cast<unsigned>(totalWeight));
        size_t index = 0;
        while (pick >= Actions[index].weight) {
            pick -= Actions[index].weight;
            ++index;
        }
        std::vector<ButtonCode> codes { pairs[index].first };
        if (pairs[index].second != NoButton)
            codes.push_back(pairs[index].second);
        if (kind < 8) {
            // Held long enough to repeat a few times.
            for (int poll = 0; poll < 6; ++poll)
                script.hold(codes, 400);
            script.idle();
        } else {
            script.tapCodes(codes);
        }
    }
}

// The soak's working folder lies in shared memory when the machine has it: the reading view
// flushes the file system after every page, and with nothing of ours waiting to be written each
// flush is cheap, so the presses, not the storage, set the pace.
class SoakFolder {
public:
    SoakFolder()
    {
        const bool shared = access("/dev/shm", W_OK) == 0;
        std::string pattern = std::string(shared ? "/dev/shm" : "/tmp") + "/lumora-soak-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make the soak's folder");
        m_path = pattern;
        m_oldWorkingDir = fs::current_path().string();
        fs::create_symlink(VeraFontPath, m_path + "/Vera.ttf");
        fs::create_symlink(SansFontPath, m_path + "/arial.ttf");
        fs::current_path(m_path);
    }
    ~SoakFolder()
    {
        std::error_code ignored;
        fs::current_path(m_oldWorkingDir, ignored);
        fs::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }
    void write(const std::string& relativePath, const std::string& content)
    {
        fs::path full = fs::path(m_path) / relativePath;
        fs::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary | std::ios::trunc) << content;
    }

private:
    std::string m_path;
    std::string m_oldWorkingDir;
};

class SoakTest : public ::testing::Test {
protected:
    SoakFolder workspace;
};

TEST_F(SoakTest, RandomPressesThroughEveryScreen)
{
    // The sample library, a music folder with a few entries and a player that only waits.
    fs::copy(sourceDir() + "/runtime/library", workspace.path() + "/library", fs::copy_options::recursive);
    fs::copy(sourceDir() + "/runtime/languages", workspace.path(), fs::copy_options::recursive);
    for (const char* song : { "music/a.mp3", "music/b.ogg", "music/list.m3u", "music/track.FLAC" })
        workspace.write(song, "");
    workspace.write("player.sh", "#!/bin/sh\nexec sleep 30\n");
    chmod((workspace.path() + "/player.sh").c_str(), 0755);
    workspace.write("mixer", "");
    AudioPlayer::setPlayerPath(workspace.path() + "/player.sh");
    AudioPlayer::setPipePath(workspace.path() + "/fifo");
    AudioPlayer::setMixerPath(workspace.path() + "/mixer");

    std::string config = shippedConfig();
    config.replace(config.find("DocBase=\"/\""), 11, "DocBase=\"library\"");
    config.replace(config.find("AudioBase=\"/\""), 13, "AudioBase=\"music\"");
    workspace.write("lumora.cfg", config);
    display.loadSettings();

    const long presses = numberFromEnvironment("LUMORA_SOAK_PRESSES", scaled(100000));
    const unsigned seed = static_cast<unsigned>(numberFromEnvironment("LUMORA_SOAK_SEED", 20261217));
    std::mt19937 random(seed);
    long residentAtTenth = 0;
    long residentAtEnd = 0;
    ScriptedButtons script;
    addRandomPresses(script, random, presses, [&](long press) {
        if (press == presses / 10)
            script.then([&] { residentAtTenth = residentKilobytes(); });
    });
    script.then([&] { residentAtEnd = residentKilobytes(); });

    const auto started = std::chrono::steady_clock::now();
    int starts = 0;
    {
        QuietErrors quiet;
        try {
            // Started as main does; a quit is followed by a new start while presses are left.
            while (script.remaining() > 0) {
                ++starts;
                display.loadSettings();
                audioPlayer.scanFolder(display.AudioBase);
                runMainLoop();
            }
        } catch (const ScriptExhausted&) {
            // The presses are used up in the middle of some screen: the soak is over.
        }
        audioPlayer.stop();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    AudioPlayer::setPlayerPath("");
    AudioPlayer::setPipePath("");
    AudioPlayer::setMixerPath("");

    std::printf("%ld presses (seed %u) in %.1f s, %d starts, %d polls; resident %ld kB after a tenth, %ld kB at "
                "the end\n",
        presses, seed, seconds, starts, script.pollCount(), residentAtTenth, residentAtEnd);
    EXPECT_GT(residentAtTenth, 0);
    EXPECT_GT(residentAtEnd, 0);
    // The sanitizer keeps freed memory in quarantine for a while, so the resident size says
    // nothing about leaks there; LeakSanitizer checks them instead.
    if (!UnderAddressSanitizer) {
        EXPECT_LE(residentAtEnd, residentAtTenth + residentAtTenth / 4 + 8 * 1024)
            << "memory grew during the soak";
    }
}

}
