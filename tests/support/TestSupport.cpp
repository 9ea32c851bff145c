/*
 * Tests drive the program's code here through its own globals: input, display and document.
 * ScriptedButtons queues steps, and once it is installed as the key and tick source of input, each
 * poll runs the waiting checks and then takes one step of keys and time. The pixel probes and
 * canvasCopy() read the surfaces of display directly, so they show whatever was drawn last. The
 * other helpers make or damage archives, collect standard error in a temporary file, and load a
 * document through the global state.
 */
#include "TestSupport.h"

#include "input/Input.h"
#include "reading/DocumentLoading.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace testing_support {

void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create " + path);
    for (const auto& [name, content] : members) {
        // Members are written one at a time: each has to be closed before the next is opened.
        zip_fileinfo info {};
        zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
            Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory, which readers need to find the members.
    zipClose(zip, nullptr);
}

double testScale()
{
    // The environment is read once, at the first call; later changes to it have no effect in this
    // process. Unset, empty, non-numeric, zero and negative values all give 1.0.
    static const double scale = [] {
        const char* text = std::getenv("LUMORA_TEST_SCALE");
        double value = text && *text ? std::strtod(text, nullptr) : 1.0;
        return value > 0 ? value : 1.0;
    }();
    return scale;
}

int scaled(int full, int least)
{
    // Adding 0.5 rounds to the nearest count: at scale 0.25, 10 gives 3, while 1 gives 0 and is
    // raised to least.
    const int value = static_cast<int>(full * testScale() + 0.5);
    return value > least ? value : least;
}

bool inCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// The key array has one entry for each key number below SDLK_LAST, because nextState() indexes it
// by SDLKey.
ScriptedButtons::ScriptedButtons()
    : m_keys(SDLK_LAST, 0)
{
    input.releaseAll();
    // Both functions capture this, so the object must stay where it is until its destructor
    // replaces them.
    input.setKeyStateSource([this] { return nextState(); });
    input.setTickSource([this] { return m_now; });
}

ScriptedButtons::~ScriptedButtons()
{
    input.setKeyStateSource({});
    input.setTickSource({});
    input.releaseAll();
    // A check the screen never came to (it returned before polling that far) has not been made:
    // the test fails rather than passing on checks that never ran.
    size_t unreached = 0;
    // Steps from m_next on were never taken; only checks among them count, as leftover key steps
    // alone are no failure.
    for (size_t i = m_next; i < m_steps.size(); ++i)
        unreached += m_steps[i].isCheck ? 1 : 0;
    if (unreached > 0)
        ADD_FAILURE() << unreached << " scripted check(s) never ran: the screen stopped polling after " << m_polls
                      << " polls, with " << remaining() << " steps of the script left";
}

ScriptedButtons& ScriptedButtons::hold(std::vector<ButtonCode> codes, uint32_t advanceMs)
{
    Step step;
    step.codes = std::move(codes);
    step.advanceMs = advanceMs;
    m_steps.push_back(std::move(step));
    return *this;
}

namespace {

// The binding is looked up when the step is queued, so rebinding the action later does not change
// steps already in the script.
std::vector<ButtonCode> firstPairOf(Action action)
{
    const ButtonPair& pair = input.binding(action).pairs[0];
    std::vector<ButtonCode> codes { pair.first };
    if (pair.second != NoButton)
        codes.push_back(pair.second);
    return codes;
}

}

ScriptedButtons& ScriptedButtons::tap(Action action)
{
    return tapCodes(firstPairOf(action));
}

ScriptedButtons& ScriptedButtons::press(Action action)
{
    return hold(firstPairOf(action));
}

ScriptedButtons& ScriptedButtons::tapCodes(std::vector<ButtonCode> codes)
{
    // The empty poll separates two taps of the same button. With the default times a tap takes two
    // polls and 20 ms.
    hold(std::move(codes));
    return idle();
}

ScriptedButtons& ScriptedButtons::idle(int polls, uint32_t advanceMs)
{
    // Each poll advances the clock by the full advanceMs: idle(3, 100) lets 300 ms pass.
    for (int i = 0; i < polls; ++i)
        hold({}, advanceMs);
    return *this;
}

ScriptedButtons& ScriptedButtons::then(std::function<void()> check)
{
    Step step;
    step.check = std::move(check);
    step.isCheck = true;
    m_steps.push_back(std::move(step));
    return *this;
}

const Uint8* ScriptedButtons::nextState()
{
    // Checks use up no poll and no time, so several in a row all run before the same key step.
    while (m_next < m_steps.size() && m_steps[m_next].isCheck) {
        // The check is moved out and passed over before it runs, so it may queue further steps
        // even if that reallocates m_steps, and it is not run again if it throws.
        auto check = std::move(m_steps[m_next].check);
        ++m_next;
        check();
    }
    // This comes after the loop so that checks at the very end of a script still run before the
    // exception.
    if (m_next >= m_steps.size())
        throw ScriptExhausted();
    const Step& step = m_steps[m_next++];
    ++m_polls;
    // The clock moves before the keys are handed over; with the default step the first poll sees
    // 1010.
    m_now += step.advanceMs;
    // The same array serves every poll, so keys of the previous step must be cleared or they would
    // stay held.
    std::fill(m_keys.begin(), m_keys.end(), 0);
    for (ButtonCode code : step.codes) {
        SDLKey key = keyForButton(code);
        if (key != SDLK_UNKNOWN)
            m_keys[key] = 1;
    }
    return m_keys.data();
}

static Colour readPixel(SDL_Surface* surface, int x, int y)
{
    Colour colour;
    // No real pixel has negative components, so this value marks a missing surface or a point
    // outside it.
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h)
        return Colour { -1, -1, -1 };
    SDL_LockSurface(surface);
    // The pitch is in bytes and may include padding, so the row is found in bytes before the cast
    // to the pixel type.
    Uint8* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
    Uint32 value = 0;
    switch (surface->format->BytesPerPixel) {
    case 4: value = reinterpret_cast<Uint32*>(row)[x]; break;
    case 2: value = reinterpret_cast<Uint16*>(row)[x]; break;
    default: break;
    }
    SDL_UnlockSurface(surface);
    Uint8 r, g, b;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    colour.red = r;
    colour.green = g;
    colour.blue = b;
    return colour;
}

Colour canvasPixel(int x, int y) { return readPixel(display.canvas, x, y); }
Colour screenPixel(int x, int y) { return readPixel(display.screen, x, y); }

int countCanvasPixels(int x, int y, int w, int h, const Colour& colour)
{
    int count = 0;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
            if (canvasPixel(xx, yy) == colour)
                ++count;
    return count;
}

int countCanvasPixelsOtherThan(int x, int y, int w, int h, const Colour& colour)
{
    int count = 0;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) {
            Colour c = canvasPixel(xx, yy);
            // Points outside the canvas come back negative and would otherwise count as differing.
            if (c.red >= 0 && c != colour)
                ++count;
        }
    return count;
}

void saveCanvas(const std::string& path)
{
    SDL_SaveBMP(display.canvas, path.c_str());
}

StderrCapture::StderrCapture()
{
    char pattern[] = "/tmp/lumora-stderr-XXXXXX";
    int fd = mkstemp(pattern);
    m_path = pattern;
    // Text buffered before the capture has to reach the old stream, not the file.
    fflush(stderr);
    m_savedFd = dup(2);
    dup2(fd, 2);
    // Descriptor 2 now refers to the file as well, so this one is no longer needed.
    close(fd);
}

StderrCapture::~StderrCapture()
{
    // Restores standard error and removes the file when the test never asked for the text.
    text();
}

std::string StderrCapture::text()
{
    // The first call ends the capture; later calls return the same text. The flush must come
    // before descriptor 2 is restored, or buffered output would miss the file.
    if (!m_done) {
        fflush(stderr);
        dup2(m_savedFd, 2);
        close(m_savedFd);
        m_text = readWholeFile(m_path);
        unlink(m_path.c_str());
        m_done = true;
    }
    return m_text;
}

void patchRecords(TempWorkspace& workspace, const std::string& path, uint32_t signature, size_t fieldOffset,
    uint32_t value)
{
    std::string bytes = workspace.read(path);
    // Every byte position is tried, without parsing the archive, so a match inside a member's data
    // is patched too. The bound keeps both the signature and the field within the file.
    for (size_t at = 0; at + fieldOffset + 4 <= bytes.size(); ++at) {
        uint32_t found = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8
            | static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
        if (found != signature)
            continue;
        // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            bytes[at + fieldOffset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    workspace.write(path, bytes);
}

std::vector<Uint32> canvasCopy()
{
    SDL_LockSurface(display.canvas);
    const Uint32* pixels = static_cast<const Uint32*>(display.canvas->pixels);
    // Rows are copied with their padding, four bytes to a pixel, so pixel (x, y) is at y * (pitch
    // / 4) + x.
    std::vector<Uint32> copy(pixels, pixels + display.canvas->pitch / 4 * display.canvas->h);
    SDL_UnlockSurface(display.canvas);
    return copy;
}

std::vector<std::string> loadLines(const std::string& path)
{
    // loadDocument() takes no path, so it is passed through the global display, which keeps it
    // afterwards.
    display.CurrentFile = path;
    document.lines = { "left over from before" };
    loadDocument();
    return document.lines;
}

const std::vector<QuitAsk>& quitAsks()
{
    static const std::vector<QuitAsk> asks = {
        { "the window's close button", [] {
             // ASSERT_EQ needs a function returning void; on failure it leaves only this lambda,
             // and the caller goes on.
             SDL_Event event {};
             event.type = SDL_QUIT;
             ASSERT_EQ(SDL_PushEvent(&event), 0);
         } },
    };
    return asks;
}

}
