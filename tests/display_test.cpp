// The screen object: rotation, rounded rectangles, clipped text, the background picture and the
// resource refresh after a settings load.

#include "TestSupport.h"

#include "display/FontFile.h"
#include "input/Input.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace {

const Colour Red { 255, 0, 0 };
const Colour Black { 0, 0, 0 };
const Colour White { 255, 255, 255 };

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { workspace.loadConfig(shippedConfig()); }
    void reloadWithRotate(int rotate)
    {
        display.Rotate = rotate;
        display.refreshResources();
    }
    TempWorkspace workspace;
};

TEST_F(DisplayTest, StartsOnShippedConfigurationWithDefaultsAndFonts)
{
    EXPECT_EQ(display.logicalWidth, 320);
    EXPECT_EQ(display.logicalHeight, 240);
    ASSERT_NE(display.mainFont, nullptr);
    ASSERT_NE(display.menuFont, nullptr);
    EXPECT_EQ(display.mainLineHeight, 13); // Vera at 10 points
    EXPECT_EQ(display.linesPerPage, 18);
    EXPECT_EQ(display.menuLineHeight, 14); // Liberation Sans at 12 points
    ASSERT_NE(display.canvas, nullptr);
    EXPECT_EQ(display.canvas->format->BitsPerPixel, 32);
    EXPECT_EQ(display.canvas->format->Rmask, 0xFF0000u);
}

// Where canvas pixel (0, 0) lands on the 320x240 screen for each turn.
TEST_F(DisplayTest, PresentTurnsTheCanvasAsRotateAsks)
{
    struct Case {
        int rotate;
        int canvasW, canvasH;
        int screenX, screenY;
    };
    const Case cases[] = {
        { 0, 320, 240, 0, 0 },
        { 180, 320, 240, 319, 239 },
        { 90, 240, 320, 0, 239 },   // top-left shown at the bottom-left
        { 270, 240, 320, 319, 0 },  // top-left shown at the top-right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate);
        reloadWithRotate(c.rotate);
        ASSERT_EQ(display.canvas->w, c.canvasW);
        ASSERT_EQ(display.canvas->h, c.canvasH);
        display.MainBG = Black;
        display.clear();
        display.fillRect(0, 0, 1, 1, Red);
        display.present();
        EXPECT_EQ(screenPixel(c.screenX, c.screenY), Red);
        // The canvas's top-right corner lands elsewhere: check one more point for the turns.
        display.clear();
        display.fillRect(display.canvas->w - 1, 0, 1, 1, White);
        display.present();
        int expectX = c.rotate == 0 ? 319 : c.rotate == 180 ? 0 : c.rotate == 90 ? 0 : 319;
        int expectY = c.rotate == 0 ? 0 : c.rotate == 180 ? 239 : c.rotate == 90 ? 0 : 239;
        EXPECT_EQ(screenPixel(expectX, expectY), White);
    }
}

TEST_F(DisplayTest, AnUnknownRotationBecomesZero)
{
    reloadWithRotate(45);
    EXPECT_EQ(display.Rotate, 0);
    EXPECT_EQ(display.logicalWidth, 320);
}

// Which pixels a rounded rectangle covers, as a picture: '#' filled, '.' not.
std::vector<std::string> shapeOf(int x, int y, int w, int h, int radius, int areaW, int areaH)
{
    display.MainBG = Black;
    display.clear();
    display.fillRoundRect(x, y, w, h, radius, Red);
    std::vector<std::string> rows;
    for (int yy = 0; yy < areaH; ++yy) {
        std::string row;
        for (int xx = 0; xx < areaW; ++xx)
            row += canvasPixel(xx, yy) == Red ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST_F(DisplayTest, RoundRectShapes)
{
    // Radius 0: (2*(w/2)+1) x (2*(h/2)+1) pixels from (x, y).
    EXPECT_EQ(shapeOf(1, 1, 4, 3, 0, 7, 5), (std::vector<std::string> {
        ".......",
        ".#####.",
        ".#####.",
        ".#####.",
        ".......",
    }));
    // Odd width 5 covers 5 columns.
    EXPECT_EQ(shapeOf(0, 0, 5, 2, 0, 6, 4), (std::vector<std::string> {
        "#####.",
        "#####.",
        "#####.",
        "......",
    }));
    // Radius 1 leaves the first and last rows empty.
    EXPECT_EQ(shapeOf(0, 0, 6, 4, 1, 8, 6), (std::vector<std::string> {
        "........",
        "#######.",
        "#######.",
        "#######.",
        "........",
        "........",
    }));
    // Radius 3: the top rows start 3, 2, 1 pixels in, then the fourth row starts at x.
    auto shape = shapeOf(0, 0, 12, 10, 3, 14, 12);
    EXPECT_EQ(shape[0], "...#######....");
    EXPECT_EQ(shape[1], "..#########...");
    EXPECT_EQ(shape[2], ".###########..");
    EXPECT_EQ(shape[3], "#############.");
    EXPECT_EQ(shape[10], "...#######....");
    EXPECT_EQ(shape[11], "..............");
}

TEST_F(DisplayTest, RoundRectCrossingTheEdgeIsClippedNotWrittenOutside)
{
    display.MainBG = Black;
    display.clear();
    display.fillRoundRect(-50, -50, 500, 400, 4, Red);
    display.fillRoundRect(300, 220, 100, 100, 7, Red);
    EXPECT_EQ(canvasPixel(0, 0), Red);
    EXPECT_EQ(canvasPixel(319, 239), Red);
}

TEST_F(DisplayTest, ZeroWidthFillDrawsNothingAndFillCoversExactly)
{
    display.MainBG = Black;
    display.clear();
    display.fillRect(10, 10, 0, 20, Red);
    EXPECT_EQ(countCanvasPixels(0, 0, 40, 40, Red), 0);
    display.fillRect(10, 10, 3, 2, Red);
    EXPECT_EQ(countCanvasPixels(0, 0, 40, 40, Red), 6);
}

TEST_F(DisplayTest, TextIsDrawnClippedAndEmptyTextDrawsNothing)
{
    display.MainBG = Black;
    display.clear();
    display.drawText(0, 0, "", display.mainFont);
    EXPECT_EQ(countCanvasPixelsOtherThan(0, 0, 320, 20, Black), 0);
    EXPECT_EQ(display.textWidth("", display.mainFont), 0);

    std::string text = "WWWWWWWWWWWWWWWWWWWW";
    ASSERT_GT(display.textWidth(text, display.mainFont), 40);
    display.drawTextClipped(10, 0, 30, 13, text, display.mainFont);
    EXPECT_GT(countCanvasPixelsOtherThan(10, 0, 30, 13, Black), 0);
    EXPECT_EQ(countCanvasPixelsOtherThan(40, 0, 280, 20, Black), 0);
    EXPECT_EQ(countCanvasPixelsOtherThan(0, 13, 320, 10, Black), 0);
    // The clipping rectangle is reset afterwards.
    display.fillRect(100, 100, 1, 1, Red);
    EXPECT_EQ(canvasPixel(100, 100), Red);
}

TEST_F(DisplayTest, BackgroundLargerIsCutAndSmallerLeavesMainBGVisible)
{
    for (int size : { 400, 100 }) {
        SCOPED_TRACE(size);
        SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, size, size, 32, 0, 0, 0, 0);
        SDL_FillRect(picture, nullptr, SDL_MapRGB(picture->format, 0, 0, 255));
        display.background = picture;
        display.MainBG = Black;
        display.clear();
        Colour blue { 0, 0, 255 };
        EXPECT_EQ(canvasPixel(0, 0), blue);
        EXPECT_EQ(canvasPixel(319, 239), size > 320 ? blue : Black);
        display.background = nullptr;
        SDL_FreeSurface(picture);
    }
}

TEST_F(DisplayTest, MissingFontFallsBackAndSaysSo)
{
    StderrCapture capture;
    display.MainFont = "no-such-font.ttf";
    display.refreshResources();
    std::string told = capture.text();
    EXPECT_NE(told.find("no-such-font.ttf"), std::string::npos);
    EXPECT_NE(display.mainFont, nullptr);
    EXPECT_GT(display.mainLineHeight, 0);
    EXPECT_GT(display.linesPerPage, 0);
}

// A row cut inside a multi-byte character ends with a lead byte that announces more bytes than
// the text holds. What is measured and drawn must not depend on the memory after the text.
TEST_F(DisplayTest, TextCutInsideACharacterIsMeasuredAndDrawnTheSameWhateverFollowsIt)
{
    auto textWithLeftovers = [](char leftover) {
        std::string text(15, leftover); // fills the string's own buffer
        text.resize(4);                 // the bytes after the end keep the leftover value
        text[0] = 'a';
        text[1] = 'b';
        text[2] = 'c';
        text[3] = '\xF0';
        return text;
    };
    const std::string zeros = textWithLeftovers('\0');
    const std::string garbage = textWithLeftovers('\xA5');
    EXPECT_EQ(display.textWidth(garbage, display.mainFont), display.textWidth(zeros, display.mainFont));

    display.MainBG = Black;
    display.clear();
    display.drawText(0, 0, zeros, display.mainFont);
    std::vector<Colour> first;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 13; ++y)
            first.push_back(canvasPixel(x, y));
    display.clear();
    display.drawText(0, 0, garbage, display.mainFont);
    std::vector<Colour> second;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 13; ++y)
            second.push_back(canvasPixel(x, y));
    EXPECT_TRUE(first == second);
}

TEST_F(DisplayTest, PleaseWaitShowsTheBoxInStatusBarColour)
{
    display.showPleaseWait();
    EXPECT_EQ(canvasPixel(160 - 40 + 2, 120 - display.menuLineHeight + 1), display.StatBarBG);
    EXPECT_GT(countCanvasPixels(120, 120 - 14, 80, 42, display.MainFG), 0);
}

}

// The font engine reads its file through a reader that keeps the blocks it read last: what comes
// out must be the file's bytes wherever a read starts and ends, across blocks, after seeks from
// every origin, and short at the file's end.
// The media layer draws its mouse arrow at the top-left corner when the video mode is set, with
// the pointer shown; a handheld has no mouse, and on its framebuffer the arrow would show until
// the first page covers it. A screen set up afresh (in a process of its own, after the media
// layer was shut down, so that the pointer starts shown as at a program's start) holds nothing
// but black there.
TEST(DisplayStart, NoMouseArrowIsDrawnWhenTheScreenIsSetUp)
{
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SDL_Quit();
        Input freshInput;
        Display fresh(freshInput);
        SDL_Surface* screen = fresh.screen;
        if (!screen || SDL_LockSurface(screen) != 0)
            _exit(2);
        int drawn = 0;
        for (int y = 0; y < 24; ++y) {
            const Uint8* row = static_cast<const Uint8*>(screen->pixels) + y * screen->pitch;
            for (int x = 0; x < 24 * screen->format->BytesPerPixel; ++x)
                drawn += row[x] != 0;
        }
        SDL_UnlockSurface(screen);
        _exit(drawn == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 2) << "the screen could not be set up or read";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "something is drawn at the top-left corner of a new screen";
}

TEST(FontFile, ReadsTheFilesBytesWhereverAReadStartsAndEnds)
{
    TempWorkspace workspace;
    std::string bytes(10000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    const std::string path = workspace.path() + "/" + workspace.write("font.bin", bytes);
    SDL_RWops* file = openFontFile(path);
    ASSERT_NE(file, nullptr);

    struct Read {
        int offset;
        int whence;
        int size;
        int count;
        long expectedStart;
        int expectedObjects;
    };
    const Read reads[] = {
        { 0, RW_SEEK_SET, 1, 16, 0, 16 }, // at the start
        { 4090, RW_SEEK_SET, 1, 20, 4090, 20 }, // across the first block's end
        { 10, RW_SEEK_CUR, 4, 3000, 4120, 1470 }, // many blocks at once, to the file's end
        { -9, RW_SEEK_END, 4, 3, 9991, 2 }, // short at the end: two whole objects of four bytes
        { 0, RW_SEEK_END, 1, 5, 10000, 0 }, // nothing after the end
        { 300, RW_SEEK_SET, 100, 1, 300, 1 }, // back to a block read before
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(testing::Message() << "seek " << read.offset << " from " << read.whence);
        ASSERT_EQ(SDL_RWseek(file, read.offset, read.whence), read.expectedStart);
        std::string into(static_cast<size_t>(read.size) * static_cast<size_t>(read.count), '?');
        ASSERT_EQ(SDL_RWread(file, &into[0], read.size, read.count), read.expectedObjects);
        const size_t got = std::min(into.size(), bytes.size() - static_cast<size_t>(read.expectedStart));
        EXPECT_EQ(into.substr(0, got), bytes.substr(static_cast<size_t>(read.expectedStart), got));
    }
    EXPECT_EQ(SDL_RWseek(file, -1, RW_SEEK_SET), -1);
    EXPECT_EQ(SDL_RWwrite(file, "x", 1, 1), -1);
    EXPECT_EQ(SDL_RWclose(file), 0);
    EXPECT_EQ(openFontFile(workspace.path()), nullptr); // a folder is no font file
}

