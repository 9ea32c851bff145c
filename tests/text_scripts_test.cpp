// Text in the scripts of the world on the real canvas: letters the reading and menu fonts lack
// drawn from the fonts that lend them, characters the font engine cannot address drawn as U+FFFD,
// Arabic pages joined and right to left, Hebrew books right-aligned without a language file.
// Every expected drawing is made by the font engine itself from the forms given here.

#include "TestSupport.h"
#include "Wrapping.h"

#include "display/TextLayout.h"
#include "platform/Utf8.h"
#include "reading/TextLineDrawing.h"
#include "reading/PageComposition.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// A font opened for one test.
class OpenFont {
public:
    OpenFont(const char* path, int size) : m_font(TTF_OpenFont(path, size)) {}
    ~OpenFont()
    {
        if (m_font)
            TTF_CloseFont(m_font);
    }
    OpenFont(const OpenFont&) = delete;
    OpenFont& operator=(const OpenFont&) = delete;
    TTF_Font* get() const { return m_font; }

private:
    TTF_Font* m_font;
};

std::string characters(std::initializer_list<uint32_t> codes)
{
    std::string text;
    for (uint32_t code : codes)
        appendUtf8(text, code);
    return text;
}

int engineWidth(TTF_Font* font, const std::string& text)
{
    int width = 0;
    TTF_SizeUTF8(font, text.c_str(), &width, nullptr);
    return width;
}

// Draws the text as the font engine draws it, its top-left corner at (x, y); returns its width.
int blitFromEngine(TTF_Font* font, const std::string& text, int x, int y)
{
    SDL_Color colour { static_cast<Uint8>(display.MainFG.red), static_cast<Uint8>(display.MainFG.green),
        static_cast<Uint8>(display.MainFG.blue), 0 };
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), colour);
    if (!rendered) {
        ADD_FAILURE() << "the font engine drew nothing";
        return 0;
    }
    SDL_Rect at { static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0 };
    SDL_BlitSurface(rendered, nullptr, display.canvas, &at);
    SDL_FreeSurface(rendered);
    return engineWidth(font, text);
}

std::vector<Uint32> drawn(const std::function<void()>& draw)
{
    display.clear();
    draw();
    return canvasCopy();
}

// The page the page composition draws from the start of the document.
std::vector<Uint32> firstPage()
{
    document.drawPos = TextPos();
    document.anchorPos = TextPos();
    drawPageForward(Shift::No);
    return canvasCopy();
}

// The clear page with the progress bar of the first page, as the page composition starts it.
void startFirstPage()
{
    display.clear();
    const int barX = display.ScrollBarPos == 0 ? 0 : display.logicalWidth - 2;
    display.fillRect(barX, 0, 2, display.logicalHeight, display.StatBarBG);
}

const std::string Russian = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80"; // Привет, мир

class TextScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace.addGlyphFallbackFonts();
        workspace.loadConfig(shippedConfig());
    }
    void useReadingFont(const std::string& file, int size)
    {
        display.MainFont = file;
        display.MainFontSize = size;
        display.refreshResources();
    }
    TempWorkspace workspace;
};

}

TEST_F(TextScriptsTest, CyrillicInVeraIsDrawnWithTheLettersOfDejaVuSans)
{
    // Vera has no Cyrillic; DejaVu Sans grew out of it and has the same Latin letters and widths,
    // so the row is exactly the row of DejaVu Sans.
    OpenFont dejaVu(DejaVuFontPath, 10);
    ASSERT_NE(dejaVu.get(), nullptr);
    std::vector<Uint32> row = drawn([] { display.drawText(4, 26, Russian, display.mainFont); });
    std::vector<Uint32> expected = drawn([&] { blitFromEngine(dejaVu.get(), Russian, 4, 26); });
    EXPECT_TRUE(row == expected);
    EXPECT_EQ(display.textWidth(Russian, display.mainFont), engineWidth(dejaVu.get(), Russian));

    // A whole page of a Russian book in Vera is the page of the same book in DejaVu Sans (where
    // Vera's own marks look the same as DejaVu's: its em dash does not).
    document.lines = { Russian + " " + Russian + " " + Russian + " " + Russian + " " + Russian + " " + Russian,
        "\xD0\x9E\xD0\xBD\xD0\xB0 \xD1\x87\xD0\xB8\xD1\x82\xD0\xB0\xD0\xBB\xD0\xB0 \xC2\xAB\xD0\x92\xD0\xBE\xD0\xB9"
        "\xD0\xBD\xD1\x83 \xD0\xB8 \xD0\xBC\xD0\xB8\xD1\x80\xC2\xBB, 1869." };
    std::vector<Uint32> inVera = firstPage();
    useReadingFont("DejaVuSans.ttf", 10);
    std::vector<Uint32> inDejaVu = firstPage();
    EXPECT_TRUE(inVera == inDejaVu);
    EXPECT_GT(countCanvasPixelsOtherThan(0, 13, 316, 13, display.MainBG), 0) << "the page shows its second row";

    // Without the lending fonts in the working folder, Vera's empty boxes are all there is.
    std::remove((workspace.path() + "/DejaVuSans.ttf").c_str());
    std::remove((workspace.path() + "/wqy-microhei.ttc").c_str());
    useReadingFont("Vera.ttf", 10);
    std::vector<Uint32> boxes = drawn([] { display.drawText(4, 26, Russian, display.mainFont); });
    OpenFont vera(VeraFontPath, 10);
    std::vector<Uint32> engine = drawn([&] { blitFromEngine(vera.get(), Russian, 4, 26); });
    EXPECT_TRUE(boxes == engine);
    EXPECT_FALSE(boxes == expected);
}

TEST_F(TextScriptsTest, TheMenuFontBorrowsLettersAtItsOwnSizeOnItsOwnBaseline)
{
    // Liberation Sans (the menu font, 12 points) has no Hebrew: the letters come from DejaVu Sans
    // at 12 points, right to left, their baseline on Liberation's.
    const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    const std::string molahs = "\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9";
    OpenFont dejaVu(DejaVuFontPath, 12);
    ASSERT_NE(dejaVu.get(), nullptr);
    const int lift = TTF_FontAscent(display.menuFont) - TTF_FontAscent(dejaVu.get());
    std::vector<Uint32> label = drawn([&] { display.drawText(10, 40, "OK " + shalom, display.menuFont); });
    std::vector<Uint32> expected = drawn([&] {
        const int x = 10 + blitFromEngine(display.menuFont, "OK ", 10, 40);
        SDL_Rect row { 0, 40, 320, static_cast<Uint16>(display.menuLineHeight) };
        SDL_SetClipRect(display.canvas, &row);
        blitFromEngine(dejaVu.get(), molahs, x, 40 + lift);
        SDL_SetClipRect(display.canvas, nullptr);
    });
    EXPECT_TRUE(label == expected);
}

TEST_F(TextScriptsTest, CharactersBeyondSixteenBitsAreDrawnAsTheReplacementCharacter)
{
    // U+29E3D (a Chinese name's character) must not become U+9E3D, which the CJK font has. The
    // first font that has U+FFFD is DejaVu Sans (Vera has none).
    const std::string beyond = "\xF0\xA9\xB8\xBD";          // U+29E3D
    const std::string truncated = "\xE9\xB8\xBD";            // U+9E3D
    const std::string replacement = "\xEF\xBF\xBD";          // U+FFFD
    OpenFont dejaVu(DejaVuFontPath, 10);
    OpenFont cjk(CjkFontPath, 10);
    ASSERT_NE(cjk.get(), nullptr);
    std::vector<Uint32> shown = drawn([&] { display.drawText(20, 30, "a" + beyond + "b", display.mainFont); });
    std::vector<Uint32> expected = drawn([&] {
        int x = 20 + blitFromEngine(display.mainFont, "a", 20, 30);
        x += blitFromEngine(dejaVu.get(), replacement, x, 30);
        blitFromEngine(display.mainFont, "b", x, 30);
    });
    std::vector<Uint32> wrong = drawn([&] {
        int x = 20 + blitFromEngine(display.mainFont, "a", 20, 30);
        x += blitFromEngine(cjk.get(), truncated, x, 30);
        blitFromEngine(display.mainFont, "b", x, 30);
    });
    EXPECT_TRUE(shown == expected);
    EXPECT_FALSE(shown == wrong);
    EXPECT_EQ(display.textWidth(beyond, display.mainFont), engineWidth(dejaVu.get(), replacement));

    // The same for bytes that are no UTF-8 at all, one U+FFFD each.
    shown = drawn([&] { display.drawText(20, 30, "\xC3(", display.mainFont); });
    expected = drawn([&] {
        int x = 20 + blitFromEngine(dejaVu.get(), replacement, 20, 30);
        blitFromEngine(display.mainFont, "(", x, 30);
    });
    EXPECT_TRUE(shown == expected);
}

TEST_F(TextScriptsTest, ALendingFontTallerThanTheRowStaysInsideTheRow)
{
    // Liberation Sans lends nothing to itself: the Arabic letters with dots far above and below
    // (U+06B4, U+06B8) come from DejaVu Sans, whose row is taller (at 12 points its ascent is a
    // pixel higher, at 30 its row a pixel deeper) and whose letters reach to its edges. They are
    // cut to Liberation's row; the ideographs from WenQuanYi Micro Hei are drawn in it.
    const std::string row = "Ab \xDA\xB4\xDA\xB8\xDA\xB4 \xE4\xB8\xAD\xE6\x96\x87"; // Ab ڴڸڴ 中文
    for (int size : { 12, 30 }) {
        SCOPED_TRACE(size);
        useReadingFont("arial.ttf", size);
        OpenFont dejaVu(DejaVuFontPath, size);
        ASSERT_TRUE(TTF_FontAscent(dejaVu.get()) > TTF_FontAscent(display.mainFont)
            || TTF_FontHeight(dejaVu.get()) > display.mainLineHeight);
        const int top = 60;
        const int bottom = top + display.mainLineHeight;
        display.clear();
        display.drawText(4, top, row, display.mainFont);
        EXPECT_EQ(countCanvasPixelsOtherThan(0, 0, 320, top, display.MainBG), 0);
        EXPECT_EQ(countCanvasPixelsOtherThan(0, bottom, 320, 240 - bottom, display.MainBG), 0);
        // Drawn alone, DejaVu's letters do reach out of that row.
        display.clear();
        blitFromEngine(dejaVu.get(), "\xDA\xB4\xDA\xB8\xDA\xB4", 4, top + TTF_FontAscent(display.mainFont) - TTF_FontAscent(dejaVu.get()));
        EXPECT_GT(countCanvasPixelsOtherThan(0, 0, 320, top, display.MainBG)
                + countCanvasPixelsOtherThan(0, bottom, 320, 240 - bottom, display.MainBG),
            0);
        // The ideographs are there.
        display.clear();
        display.drawText(4, top, row, display.mainFont);
        const int ideographs = 4 + display.textWidth("Ab \xDA\xB4\xDA\xB8\xDA\xB4 ", display.mainFont);
        EXPECT_GT(countCanvasPixelsOtherThan(ideographs, top, 2 * size, display.mainLineHeight, display.MainBG), 20);
    }
}

TEST_F(TextScriptsTest, AnArabicPageIsDrawnAsThePageOfItsPresentationForms)
{
    // No language file: each paragraph is right to left by its first letter, its rows
    // right-aligned one space's width from the edge, the letters joined. The expected rows are
    // the presentation forms in the order they are seen, drawn by the font engine.
    useReadingFont("DejaVuSans.ttf", 10);
    ASSERT_EQ(display.rightToLeft, 0);
    document.lines = {
        "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85",  // سلام عليكم
        "\xD8\xB9\xD8\xA7\xD9\x85 2024 \xD9\x81\xD9\x8A Paris",                         // عام 2024 في Paris
        "Paris, \xD9\x81\xD9\x8A 2024.",                                                   // a left-to-right paragraph
        // (there the number after the Arabic word is an Arabic number, and goes to its left)
    };
    StderrCapture diagnostics;
    std::vector<Uint32> page = firstPage();
    const std::string rows[] = {
        characters({ 0xFEE2, 0xFEDC, 0xFEF4, 0xFEE0, 0xFECB, ' ', 0xFEE1, 0xFEFC, 0xFEB3 }),
        "Paris " + characters({ 0xFEF2, 0xFED3 }) + " 2024 " + characters({ 0xFEE1, 0xFE8E, 0xFECB }),
    };
    const int space = engineWidth(display.mainFont, " ");
    startFirstPage();
    for (int r = 0; r < 2; ++r)
        blitFromEngine(display.mainFont, rows[r], 320 - engineWidth(display.mainFont, rows[r]) - space, 13 * r);
    blitFromEngine(display.mainFont, "Paris, 2024 " + characters({ 0xFEF2, 0xFED3 }) + ".", 0, 26);
    EXPECT_TRUE(page == canvasCopy());
    // The right-to-left rows told their words on the error stream.
    EXPECT_NE(diagnostics.text().find("7,12 - 2024\r\n"), std::string::npos);
}

TEST_F(TextScriptsTest, AHebrewBookWithoutALanguageFileIsRightAligned)
{
    // The shipped Hebrew sample in Vera: right to left by its letters, exactly as with the Hebrew
    // language file, which makes every paragraph right to left.
    ASSERT_FALSE(loadLines(sourceDir() + "/runtime/library/hebrew.txt").empty());
    StderrCapture quiet;
    std::vector<Uint32> byLetters = firstPage();
    // The title row: nothing in the left part, letters against the right edge.
    const int space = display.textWidth(" ", display.mainFont);
    EXPECT_EQ(countCanvasPixelsOtherThan(0, 0, 200, 13, display.MainBG), 0);
    EXPECT_GT(countCanvasPixelsOtherThan(320 - space - 12, 0, 12, 13, display.MainBG), 0);
    // (the progress bar takes the last two columns)
    EXPECT_EQ(countCanvasPixelsOtherThan(320 - space, 0, space - 2, 240, display.MainBG), 0);

    workspace.write("he.lng", readWholeFile(sourceDir() + "/runtime/languages/he.lng"));
    display.Language = "he.lng";
    display.rightToLeft = 1;
    EXPECT_TRUE(firstPage() == byLetters);
}

TEST_F(TextScriptsTest, EveryRowOfAParagraphTakesTheParagraphsDirection)
{
    // A Hebrew paragraph whose second row holds only Latin words: that row is right to left too,
    // right-aligned, though its own first letter is Latin.
    useReadingFont("DejaVuSans.ttf", 10);
    const std::string tail = "Lumora reads the books of the world";
    std::string line;
    std::vector<std::string> pieces;
    for (int words = 1; words < 60; ++words) {
        line.clear();
        for (int w = 0; w < words; ++w)
            line += "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ";  // "שלום "
        line += tail;
        pieces = wrapLine(line);
        if (pieces.size() == 2 && pieces[1] == tail)
            break;
    }
    ASSERT_EQ(pieces.size(), 2u);
    ASSERT_EQ(pieces[1], tail);
    document.lines = { line, tail };
    StderrCapture quiet;
    firstPage();
    const int space = display.textWidth(" ", display.mainFont);
    const int latin = display.textWidth(tail, display.mainFont);
    // Row 1 against the right edge; row 2, a left-to-right paragraph of the same words, at the left.
    EXPECT_EQ(countCanvasPixelsOtherThan(0, 13, 320 - space - latin - 1, 13, display.MainBG), 0);
    EXPECT_GT(countCanvasPixelsOtherThan(320 - space - 10, 13, 10, 13, display.MainBG), 0);
    EXPECT_GT(countCanvasPixelsOtherThan(0, 26, 10, 13, display.MainBG), 0);
    EXPECT_EQ(countCanvasPixelsOtherThan(latin + 1, 26, 316 - latin - 1, 13, display.MainBG), 0);
}

TEST_F(TextScriptsTest, ATextWithRightToLeftLettersIsMeasuredInTheOrderItIsShown)
{
    // U+FFFD reaches one pixel past its advance in DejaVu Sans at 16, so a text is one pixel wider
    // when it is shown last than when another glyph follows it. Each text is measured as the font
    // engine measures its shown order, run by run where a font lends letters (the ideographic full
    // stop comes from WenQuanYi Micro Hei).
    useReadingFont("DejaVuSans.ttf", 16);
    OpenFont dejaVu(DejaVuFontPath, 16);
    OpenFont cjk(CjkFontPath, 16);
    ASSERT_NE(cjk.get(), nullptr);
    const std::string replacement = "\xEF\xBF\xBD";
    const std::string shin = "\xD7\xA9";
    const std::string lamed = "\xD7\x9C";
    const std::string fullStop = "\xE3\x80\x82";
    struct Run {
        TTF_Font* font;
        std::string text;
    };
    const struct {
        std::string stored;
        std::vector<Run> shown;
    } Cases[] = {
        { replacement + shin, { { dejaVu.get(), shin + replacement } } },
        { replacement + replacement + shin + lamed, { { dejaVu.get(), lamed + shin + replacement + replacement } } },
        { shin + " " + replacement, { { dejaVu.get(), replacement + " " + shin } } },
        { "a" + replacement + shin, { { dejaVu.get(), "a" + replacement + shin } } },
        { replacement + fullStop + shin, { { dejaVu.get(), shin }, { cjk.get(), fullStop }, { dejaVu.get(), replacement } } },
    };
    for (const auto& example : Cases) {
        int expected = 0;
        for (const Run& run : example.shown)
            expected += engineWidth(run.font, run.text);
        EXPECT_EQ(display.textWidth(example.stored, display.mainFont), expected) << example.stored;
    }
    // The first text is wider shown than stored.
    EXPECT_EQ(engineWidth(dejaVu.get(), shin + replacement), engineWidth(dejaVu.get(), replacement + shin) + 1);
}

TEST_F(TextScriptsTest, LatinPagesAreTheSameWhetherOrNotFontsToLendAreThere)
{
    ASSERT_FALSE(loadLines(sourceDir() + "/runtime/library/story.txt").empty());
    std::vector<Uint32> withLenders = firstPage();
    std::remove((workspace.path() + "/DejaVuSans.ttf").c_str());
    std::remove((workspace.path() + "/wqy-microhei.ttc").c_str());
    display.refreshResources();
    EXPECT_TRUE(firstPage() == withLenders);
}
