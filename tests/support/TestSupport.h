#pragma once

// Helpers shared by the tests: a temporary working folder with fonts and a configuration file,
// scripted buttons and a controllable clock for the global Input, canvas and screen probes, and
// ZIP archives written with minizip.

#include "display/Colour.h"
#include "input/Buttons.h"
#include "reading/Document.h"

#include <SDL/SDL.h>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// What a test that cannot run here lacks: what only the machine can give (root, /dev/fuse, a
// figure of the kernel), or what tools/setup.sh installs (a program, a font).
enum class Lack { Machine, Setup };
// Whether this is a CI run (CI=true), where tools/setup.sh ran before the tests.
bool inCi();
// The exit status of a test program in which a test was skipped and none failed.
constexpr int SkippedStatus = 77;

// How much of their full size the differential, soak and random-text tests run, from
// LUMORA_TEST_SCALE: 1 (the default, the optimised build's depth), lower in the builds that run
// many times slower (the sanitizer build, the builds for the handheld run under emulation), so
// that those still run every case, on fewer or shorter texts, well within their time. Never
// above 1 unless asked, never 0.
double testScale();
// A count or length of a full-size run, scaled by testScale() and never below least.
int scaled(int full, int least = 1);

// Ends a test that cannot run here as skipped, with its reason in the log; but in CI a test that
// lacks what the setup installs fails, as the setup should have installed it.
#define LUMORA_SKIP(lack, reason)                                                                          \
    do {                                                                                                   \
        if ((lack) == ::testing_support::Lack::Setup && ::testing_support::inCi())                         \
            FAIL() << "in CI, where tools/setup.sh ran, a test cannot run: " << (reason);                  \
        GTEST_SKIP() << (reason);                                                                          \
    } while (0)

extern const char* const VeraFontPath;      // Bitstream Vera Sans
extern const char* const SansFontPath;      // Liberation Sans, metric-compatible with Arial
extern const char* const DejaVuFontPath;    // DejaVu Sans, with Hebrew and Arabic letters
extern const char* const CjkFontPath;       // WenQuanYi Micro Hei, with Chinese, Japanese, Korean

// The repository's top folder (for the shipped configuration and the sample library).
std::string sourceDir();
// The shipped configuration file's text.
std::string shippedConfig();
// The whole content of a file (empty when it cannot be read).
std::string readWholeFile(const std::string& path);

// A fresh temporary folder that becomes the working folder for the lifetime of the object. It
// holds "Vera.ttf" and "arial.ttf" (links to the Debian fonts) and, when given, a lumora.cfg.
// It is made in the parent folder given.
class TempWorkspace {
public:
    explicit TempWorkspace(const std::string& parentFolder = "/tmp");
    ~TempWorkspace();
    TempWorkspace(const TempWorkspace&) = delete;
    TempWorkspace& operator=(const TempWorkspace&) = delete;

    const std::string& path() const { return m_path; }
    // Writes a file below the workspace (folders are created), returns its relative path.
    std::string write(const std::string& relativePath, const std::string& content);
    std::string read(const std::string& relativePath) const;
    bool exists(const std::string& relativePath) const;
    // The names in a folder below the workspace, sorted (none when it cannot be listed).
    std::vector<std::string> list(const std::string& relativeFolder = ".") const;
    // The page top a place file below the workspace holds (line, then offset, each a 32-bit
    // little-endian number); {-1, -1} when it holds no 8 bytes.
    TextPos storedTop(const std::string& placePath) const;
    // The temporary files the stores of the place and the settings left in a folder (names
    // ending in ".tmp"); none after every store that finished.
    std::vector<std::string> temporaries(const std::string& relativeFolder = ".") const;
    void makeFolder(const std::string& relativePath);
    // Writes lumora.cfg and loads the settings into the global display.
    void loadConfig(const std::string& configText);
    // Puts the fonts that lend the reading and menu fonts their missing letters in the folder:
    // "DejaVuSans.ttf" and "wqy-microhei.ttc" (links to the Debian fonts). The settings must be
    // loaded afterwards for them to be used.
    void addGlyphFallbackFonts();

private:
    std::string m_path;
    std::string m_oldWorkingDir;
};

// Writes a ZIP archive with minizip's writer: members in the given order (name, content).
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members);
// Damages an archive below the workspace: overwrites four bytes, little-endian, at the given
// offset of every record that starts with the signature.
void patchRecords(TempWorkspace& workspace, const std::string& path, uint32_t signature, size_t fieldOffset,
    uint32_t value);

// Thrown when a screen polls after its script ran out: a test fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the button script ran out") {}
};

// Drives the global Input: every Input::poll takes the next step of the script. A step holds
// some keys down for one poll, lets time pass, and may run a check first (at that moment the
// screen has drawn and presented whatever it shows).
class ScriptedButtons {
public:
    ScriptedButtons();
    ~ScriptedButtons();

    // One poll with these button codes held (codes without a key are ignored), after advancing
    // the clock by the given milliseconds.
    ScriptedButtons& hold(std::vector<ButtonCode> codes, uint32_t advanceMs = 10);
    // Presses the first pair bound to the action for one poll, then releases for one poll.
    ScriptedButtons& tap(Action action);
    // Holds the first pair bound to the action for one poll, without the release: the last step
    // of a script whose press ends the screen.
    ScriptedButtons& press(Action action);
    // Presses the given codes for one poll, then releases for one poll.
    ScriptedButtons& tapCodes(std::vector<ButtonCode> codes);
    // Polls with nothing held.
    ScriptedButtons& idle(int polls = 1, uint32_t advanceMs = 10);
    // Runs a check at the next poll (before that poll's keys are read).
    ScriptedButtons& then(std::function<void()> check);

    size_t remaining() const { return m_steps.size() - m_next; }
    uint32_t now() const { return m_now; }
    int pollCount() const { return m_polls; }

private:
    struct Step {
        std::vector<ButtonCode> codes;
        uint32_t advanceMs = 0;
        std::function<void()> check;
        bool isCheck = false;
    };
    const Uint8* nextState();

    std::vector<Step> m_steps;
    size_t m_next = 0;
    uint32_t m_now = 1000;
    int m_polls = 0;
    std::vector<Uint8> m_keys;
};

// Canvas and screen probes.
Colour canvasPixel(int x, int y);
Colour screenPixel(int x, int y);
// Number of canvas pixels in the rectangle that have exactly this colour.
int countCanvasPixels(int x, int y, int w, int h, const Colour& colour);
// Number of canvas pixels in the rectangle that differ from the colour.
int countCanvasPixelsOtherThan(int x, int y, int w, int h, const Colour& colour);
// Saves the canvas as a BMP file (for looking at a failing test).
void saveCanvas(const std::string& path);
// Every pixel of the canvas, for comparing two drawings whole.
std::vector<Uint32> canvasCopy();

// Loads the document at path into the global document and returns its lines. The document holds
// a line before, so a load that gives no lines shows as empty.
std::vector<std::string> loadLines(const std::string& path);

// Captures what the code under test writes to the standard error stream.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    std::string text();

private:
    int m_savedFd = -1;
    std::string m_path;
    bool m_done = false;
    std::string m_text;
};

// The ways of asking the program to end that a test may use inside its own process: the window's
// close button (SDL_QUIT). Quit signals are only ever sent from outside, to a process of its own
// (input_test's child processes, the end-to-end quit_signals.sh), never raised in a test program,
// where a handler that ended the process at once would end the test program with status 0.
struct QuitAsk {
    const char* name;
    std::function<void()> ask;
};
const std::vector<QuitAsk>& quitAsks();

}
