// Cutting logical lines into rows with the real reading font, and drawing rows left-aligned,
// right-to-left and justified, checked on the canvas.

#include "TestSupport.h"
#include "Wrapping.h"

#include "display/TextLayout.h"
#include "reading/BreakOpportunities.h"
#include "reading/LineBreaks.h"
#include "reading/ReadingFontMeasurer.h"
#include "platform/Utf8.h"
#include "reading/TextLineDrawing.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

using namespace testing_support;

namespace {

using Pieces = std::vector<std::string>;

std::string repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

int widthOf(const std::string& text) { return display.textWidth(text, display.mainFont); }

// The pieces and the spaces at which they were broken make up the line again, with nothing else
// left out: a space after a piece is consumed by its break, anything else starts the next piece.
void expectPiecesRebuildLine(const std::string& line, const Pieces& pieces)
{
    ASSERT_FALSE(pieces.empty());
    size_t at = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        ASSERT_LE(at + pieces[i].size(), line.size());
        EXPECT_EQ(line.compare(at, pieces[i].size(), pieces[i]), 0);
        at += pieces[i].size();
        if (at < line.size() && line[at] == ' ')
            ++at;
    }
    EXPECT_EQ(at, line.size()) << "bytes left over after the last piece";
}

class LineWrappingTest : public ::testing::Test {
protected:
    void SetUp() override { workspace.loadConfig(shippedConfig()); }
    void useFont(const std::string& font, int size)
    {
        display.MainFont = font;
        display.MainFontSize = size;
        display.refreshResources();
    }
    TempWorkspace workspace;
};

TEST(CountCharacters, WalksUtf8WithoutSteppingPastTheEnd)
{
    struct Case {
        std::string text;
        unsigned count;
        std::string reversed;
    };
    const Case cases[] = {
        { "", 0, "" },
        { "abc", 3, "cba" },
        { "h\xC3\xA9llo", 5, "oll\xC3\xA9h" },                      // é
        { "\xE2\x82\xAC" "5", 2, "5\xE2\x82\xAC" },                  // €5
        { "\xF0\x9F\x98\x80!", 2, "!\xF0\x9F\x98\x80" },             // a four-byte character
        { "\x80\xBF", 2, "\xBF\x80" },                               // bytes that lead nothing
        { "a\xFF\xFE" "b", 4, "b\xFE\xFF" "a" },
        { "ab\xE2\x82", 3, "\xE2\x82" "ba" },                        // cut short at the end
        { "\xC3", 1, "\xC3" },
        { "\xFC\x80\x80\x80\x80\x80" "x", 2, "x\xFC\x80\x80\x80\x80\x80" }, // six-byte lead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(testing_support::countCharacters(c.text), c.count);
        EXPECT_EQ(testing_support::reverseCharacters(c.text), c.reversed);
    }
}

TEST_F(LineWrappingTest, PiecesFitTheRowAndRebuildTheLine)
{
    // Vera at 10 points on a 320-pixel screen: text width 316, "W" 10, "i" 3, "s" 5 pixels, so
    // fewer than 31 characters surely fit and the break search starts at byte 73.
    const std::string prose = "It was the best of times, it was the worst of times, it was the age of wisdom, "
                              "it was the age of foolishness, it was the epoch of belief, it was the epoch of "
                              "incredulity, it was the season of Light, it was the season of Darkness.";
    const std::string hebrew = repeat("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", 40); // "שלום " repeated
    const std::string longWord = repeat("m", 100);
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        { "prose", prose },
        { "multi-byte words", hebrew },
        { "a word longer than the row", longWord },
        { "a long word inside prose", "Short words, then " + longWord + " and more words after it to wrap again." },
        { "double spaces", repeat("word  ", 40) },
        { "bytes that lead no sequence", repeat("ab\x80\xFF cd\xFE ", 30) },
        { "a word of three-byte characters", repeat("\xE2\x82\xAC", 120) },
        { "trailing spaces", repeat("x ", 60) + "          " },
        { "leading space", " " + repeat("a", 80) + " b c d" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pieces pieces = wrapLine(c.line);
        expectPiecesRebuildLine(c.line, pieces);
        for (const std::string& piece : pieces)
            EXPECT_LE(widthOf(piece), 316) << piece;
        EXPECT_GT(pieces.size(), 1u);
    }
}

TEST_F(LineWrappingTest, BreaksAsTheEstimatesAndTheSearchDecide)
{
    // A word longer than the row ends after the last whole letter that fits (an "m" of Vera at
    // 10 points is 10 pixels wide: 31 of them take 310 pixels), and the next row starts with the
    // next letter.
    Pieces pieces = wrapLine(repeat("m", 100));
    EXPECT_EQ(pieces, (Pieces { repeat("m", 31), repeat("m", 31), repeat("m", 31), repeat("m", 7) }));

    // A leading space with no other space within the first guess characters gives an empty first
    // piece, and the space is used up.
    pieces = wrapLine(" " + repeat("a", 80) + " b");
    EXPECT_EQ(pieces, (Pieces { "", repeat("a", 52), repeat("a", 28) + " b" }));

    // A run of three-byte characters is broken between characters: "€" is 6 pixels wide.
    pieces = wrapLine(repeat("\xE2\x82\xAC", 120));
    EXPECT_EQ(pieces, (Pieces { repeat("\xE2\x82\xAC", 52), repeat("\xE2\x82\xAC", 52), repeat("\xE2\x82\xAC", 16) }));

    struct Case {
        const char* name;
        std::string line;
        Pieces expected;
    };
    const Case cases[] = {
        { "an empty line is one blank row", "", { "" } },
        // 30 characters of a letter wider than "W" are too wide, but fewer than minChars
        // characters are taken whole without measuring.
        { "short lines are not measured", repeat("\xE2\x80\xB0", 30), { repeat("\xE2\x80\xB0", 30) } },
        { "a line that fits by measure", repeat("i", 100), { repeat("i", 100) } },
        { "breaks at the last space that fits", repeat("abcde ", 12) + "end",
            { repeat("abcde ", 8) + "abcde", repeat("abcde ", 3) + "end" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapLine(c.line), c.expected);
    }
}

// Whether a row may start or end at this byte of the line: not inside a UTF-8 sequence.
bool startsCharacter(const std::string& line, size_t at)
{
    return at >= line.size() || (static_cast<unsigned char>(line[at]) & 0xC0) != 0x80;
}

// The first place after position at where a row may end: a space, a place between two
// characters where the line-breaking rules allow a break, or the end of the line.
size_t nextPlace(const std::string& line, size_t at)
{
    size_t previous = at;
    for (size_t i = at + sequenceLength(line, at, line.size()); i < line.size(); i += sequenceLength(line, i, line.size())) {
        char32_t before = characterOfSequence(line, previous, i - previous);
        char32_t after = characterOfSequence(line, i, sequenceLength(line, i, line.size()));
        if (line[i] == ' ' || mayBreakBetween(before, after))
            return i;
        previous = i;
    }
    return line.size();
}

bool startsWithAny(const std::string& piece, std::initializer_list<const char*> marks)
{
    for (const char* mark : marks)
        if (piece.compare(0, std::strlen(mark), mark) == 0)
            return true;
    return false;
}

bool endsWithAny(const std::string& piece, std::initializer_list<const char*> marks)
{
    for (const char* mark : marks)
        if (piece.size() >= std::strlen(mark) && piece.compare(piece.size() - std::strlen(mark), std::strlen(mark), mark) == 0)
            return true;
    return false;
}

// Lines of many scripts wrapped with the CJK font (which has Latin, Greek and Cyrillic letters
// too) on the screen upright and turned: rows of whole characters that fit and are full, that
// give the line back with nothing but the spaces at the breaks left out, and that neither start
// with closing nor end with opening punctuation. ASCII lines without a word longer than a row are
// cut exactly where they always were.
TEST_F(LineWrappingTest, RowsOfEveryScriptAreWholeFullAndLoseNothing)
{
    symlink(CjkFontPath, (workspace.path() + "/wqy-microhei.ttc").c_str());
    struct Case {
        const char* name;
        std::string line;
        Pieces upright;  // the pieces of an ASCII line on the upright screen, as they always were
        Pieces turned;   // the same on the turned screen
    };
    const Case cases[] = {
        { "English",
            "It was the best of times, it was the worst of times, it was the age of wisdom, it was the age of "
            "foolishness, it was the epoch of belief, it was the epoch of incredulity, it was the season of Light, "
            "it was the season of Darkness.",
            { "It was the best of times, it was the worst of times, it was the",
                "age of wisdom, it was the age of foolishness, it was the",
                "epoch of belief, it was the epoch of incredulity, it was the",
                "season of Light, it was the season of Darkness." },
            { "It was the best of times, it was the worst of", "times, it was the age of wisdom, it was the",
                "age of foolishness, it was the epoch of belief,", "it was the epoch of incredulity, it was the",
                "season of Light, it was the season of", "Darkness." } },
        { "English with runs of spaces",
            "  Two spaces lead this line,  and two  spaces  part some of its words; the rest of it is plain prose "
            "that runs over three rows or four.",
            { "  Two spaces lead this line,  and two  spaces  part some of",
                "its words; the rest of it is plain prose that runs over three", "rows or four." },
            { "  Two spaces lead this line,  and two  spaces ", "part some of its words; the rest of it is plain",
                "prose that runs over three rows or four." } },
        { "French",
            "Longtemps, je me suis couché de bonne heure. Parfois, à peine ma bougie éteinte, mes yeux se "
            "fermaient si vite que je n'avais pas le temps de me dire : « Je m'endors. » Et, une demi-heure après, "
            "la pensée qu'il était temps de chercher le sommeil m'éveillait.", {}, {} },
        { "Russian",
            "Все счастливые семьи похожи друг на друга, каждая несчастливая семья несчастлива по-своему. Всё "
            "смешалось в доме Облонских. Жена узнала, что муж был в связи с бывшею в их доме француженкою-"
            "гувернанткой, и объявила мужу, что не может жить с ним в одном доме.", {}, {} },
        { "Greek",
            "Άνδρα μοι έννεπε, Μούσα, πολύτροπον, ος μάλα πολλά πλάγχθη, επεί Τροίης ιερόν πτολίεθρον έπερσε· "
            "πολλών δ' ανθρώπων ίδεν άστεα και νόον έγνω, πολλά δ' ο γ' εν πόντω πάθεν άλγεα ον κατά θυμόν.", {}, {} },
        { "Chinese",
            "我们村子里的人都说，他是一个好人。每天早上，他都会让孩子们跟着他去河边散步，看着太阳从山后慢慢升起来。"
            "「你为什么每天都来这里？」有一天，一个小孩子轻声问他。他笑了笑，没有回答，只是让孩子坐在他身边，一起看日出。",
            {}, {} },
        { "Japanese",
            "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー"
            "泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。『しかもあとで聞くとそれは書生という"
            "人間中で一番獰悪な種族であったそうだ。』", {}, {} },
        { "Chinese with English words and digits",
            "我在2023年读了George Orwell的小说1984，觉得非常有意思。书里的Big Brother一直在看着每一个人，这让我想起了"
            "很多事情，比如我们每天使用的smartphone和internet，还有它们记录下来的12345678个数字。", {}, {} },
        { "a web address longer than a row",
            "See https://www.example.org/library/collections/very/long/path/that/does/not/fit/on/one/row/index.html?"
            "query=collections&page=12 for more.", {}, {} },
        { "a row of W", repeat("W", 120), {}, {} },
    };
    for (int rotate : { 0, 90 }) {
        display.MainFont = "wqy-microhei.ttc";
        display.MainFontSize = 12;
        display.Rotate = rotate;
        display.refreshResources();
        const int textWidth = display.logicalWidth - 4;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at Rotate " + std::to_string(rotate));
            Pieces pieces = wrapLine(c.line);
            expectPiecesRebuildLine(c.line, pieces);
            size_t at = 0;
            for (size_t i = 0; i < pieces.size(); ++i) {
                const std::string& piece = pieces[i];
                SCOPED_TRACE("piece " + std::to_string(i) + ": " + piece);
                const size_t start = at;
                EXPECT_TRUE(startsCharacter(c.line, start) && startsCharacter(c.line, start + piece.size()));
                EXPECT_LE(widthOf(piece), textWidth);
                EXPECT_FALSE(startsWithAny(piece, { "，", "。", "、", "：", "；", "！", "？", "」", "』", "）" }));
                EXPECT_FALSE(endsWithAny(piece, { "「", "『", "（" }));
                at += piece.size();
                if (at < c.line.size() && c.line[at] == ' ')
                    ++at;
                if (i + 1 < pieces.size() && start < c.line.size()) {
                    const size_t next = nextPlace(c.line, start + piece.size());
                    EXPECT_GT(widthOf(c.line.substr(start, next - start)), textWidth)
                        << "the row could have reached " << c.line.substr(start, next - start);
                }
            }
            if (!c.upright.empty()) {
                EXPECT_EQ(pieces, rotate == 0 ? c.upright : c.turned);
            }
        }
    }
}

TEST_F(LineWrappingTest, EndsWhenTheFirstMinCharsBytesAreTooWide)
{
    // In Liberation Sans "@" is wider than "W": minChars of them do not fit, and without a space
    // the search would find the same place again and again.
    useFont("arial.ttf", 20);
    const int minChars = 316 / widthOf("W");
    ASSERT_GT(widthOf(repeat("@", minChars)), 316);
    const std::string line = repeat("@", 80);
    Pieces pieces = wrapLine(line);
    expectPiecesRebuildLine(line, pieces);
    for (const std::string& piece : pieces) {
        EXPECT_FALSE(piece.empty());
        EXPECT_LE(widthOf(piece), 316);
    }
    // The longest run of whole characters that fits is taken.
    EXPECT_GT(widthOf(pieces[0] + "@"), 316);
}

TEST_F(LineWrappingTest, AFontWiderThanTheScreenStillGivesPieces)
{
    useFont("Vera.ttf", 400);
    ASSERT_GT(widthOf("W"), 316); // minChars is 0
    EXPECT_EQ(wrapLine(""), Pieces { "" });
    for (const std::string line : { "a", "abc def", "\xC3\xA9\xC3\xA9\xC3\xA9" }) {
        SCOPED_TRACE(line);
        Pieces pieces = wrapLine(line);
        expectPiecesRebuildLine(line, pieces);
        EXPECT_FALSE(pieces[0].empty());
    }
}

// UTF-8 of the characters, for rows whose expected forms are easier to read as code points.
std::string characters(std::initializer_list<uint32_t> codes)
{
    std::string text;
    for (uint32_t code : codes)
        appendUtf8(text, code);
    return text;
}

TEST_F(LineWrappingTest, RightToLeftRowsAreInReadingOrderWithJoinedArabicAndADiagnosticPerWord)
{
    const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";   // שלום
    const std::string molahs = "\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9";   // the same, reversed
    struct Case {
        const char* name;
        std::string piece;
        std::string display;      // from left to right, as drawn
        std::string diagnostics;  // empty: not checked
    };
    const Case cases[] = {
        { "Arabic: joined forms, lam-alef as one ligature, no mark left where the alef was",
            "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85", // سلام عليكم
            characters({ 0xFEE2, 0xFEDC, 0xFEF4, 0xFEE0, 0xFECB, ' ', 0xFEE1, 0xFEFC, 0xFEB3 }),
            "0,9 - \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\r\n9,-1 - \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85\r\n" },
        { "Arabic with a number and a Latin word, which keep their order",
            "\xD8\xB9\xD8\xA7\xD9\x85 2024 \xD9\x81\xD9\x8A Paris", // عام 2024 في Paris
            "Paris " + characters({ 0xFEF2, 0xFED3 }) + " 2024 " + characters({ 0xFEE1, 0xFE8E, 0xFECB }),
            "0,7 - \xD8\xB9\xD8\xA7\xD9\x85\r\n7,12 - 2024\r\n12,17 - \xD9\x81\xD9\x8A\r\n17,-1 - Paris\r\n" },
        { "Hebrew with a year after a hyphen: the hyphen stays between the letter and the year",
            "\xD7\xA0\xD7\x95\xD7\x9C\xD7\x93 \xD7\x91-1999", // נולד ב-1999
            "1999-\xD7\x91 " + characters({ 0x5D3, 0x5DC, 0x5D5, 0x5E0 }),
            "0,9 - \xD7\xA0\xD7\x95\xD7\x9C\xD7\x93\r\n9,-1 - \xD7\x91-1999\r\n" },
        { "Hebrew with niqqud: every mark stays after the letter it sits on",
            "\xD7\xA9\xD6\xB8\xD7\x81\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D", // שָׁלוֹם
            characters({ 0x5DD, 0x5D5, 0x5B9, 0x5DC, 0x5E9, 0x5B8, 0x5C1 }), "" },
        { "a French word inside Hebrew is not reversed",
            "\xD7\xA7\xD7\xA8\xD7\x90\xD7\xAA\xD7\x99 \xC3\x89" "cole \xD7\x94\xD7\x99\xD7\x95\xD7\x9D", // קראתי École היום
            characters({ 0x5DD, 0x5D5, 0x5D9, 0x5D4 }) + " \xC3\x89" "cole " + characters({ 0x5D9, 0x5EA, 0x5D0, 0x5E8, 0x5E7 }),
            "" },
        { "brackets are mirrored", shalom + " (" + shalom + ")", "(" + molahs + ") " + molahs, "" },
        { "a row of left-to-right words keeps its order", "abc def", "abc def", "0,4 - abc\r\n4,-1 - def\r\n" },
        { "empty words between two spaces", "a  b", "a  b", "0,2 - a\r\n2,3 - \r\n3,-1 - b\r\n" },
        { "an empty row", "", "", "0,-1 - \r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StderrCapture capture;
        const std::string reordered = reorderRightToLeft(c.piece);
        const std::string diagnostics = capture.text();
        EXPECT_EQ(reordered, c.display);
        if (!c.diagnostics.empty()) {
            EXPECT_EQ(diagnostics, c.diagnostics);
        }
        // One diagnostic line per space-separated word, whatever the row holds.
        EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'),
            std::count(c.piece.begin(), c.piece.end(), ' ') + 1);
    }
}

// Draws on a cleared canvas and returns its pixels, to compare two ways of drawing the same row.
std::vector<Uint32> drawn(const std::function<void()>& draw)
{
    display.clear();
    draw();
    SDL_LockSurface(display.canvas);
    const Uint32* pixels = static_cast<const Uint32*>(display.canvas->pixels);
    std::vector<Uint32> copy(pixels, pixels + display.canvas->pitch / 4 * display.canvas->h);
    SDL_UnlockSurface(display.canvas);
    return copy;
}

int engineWidthOf(TTF_Font* font, const std::string& text)
{
    int width = 0;
    TTF_SizeUTF8(font, text.c_str(), &width, nullptr);
    return width;
}

// Draws the text as the font engine draws it, with its top-left corner at (x, y).
void blitFromEngine(TTF_Font* font, const std::string& text, int x, int y)
{
    SDL_Color colour { static_cast<Uint8>(display.MainFG.red), static_cast<Uint8>(display.MainFG.green),
        static_cast<Uint8>(display.MainFG.blue), 0 };
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), colour);
    ASSERT_NE(rendered, nullptr);
    SDL_Rect at { static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0 };
    SDL_BlitSurface(rendered, nullptr, display.canvas, &at);
    SDL_FreeSurface(rendered);
}

// A word of "s" and "i" letters measuring exactly the given width.
std::string wordOfWidth(int width)
{
    for (int s = 0; s < 30; ++s)
        for (int i = 0; i < 40; ++i) {
            std::string word = repeat("s", s) + repeat("i", i);
            if (!word.empty() && widthOf(word) == width)
                return word;
        }
    ADD_FAILURE() << "no word of width " << width;
    return "s";
}

TEST_F(LineWrappingTest, JustifiedRowsSpreadTheFreeWidthOverTheSpaces)
{
    struct Case {
        int usedWidth;   // the three words together
        int firstGap;
        int secondGap;
    };
    const Case cases[] = {
        { 100, 108, 108 }, // free 216 over 2 spaces
        { 99, 109, 108 },  // free 217: the first gap takes the extra pixel
        { 98, 109, 109 },  // free 218 divides evenly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usedWidth);
        std::string a = wordOfWidth(33);
        std::string b = wordOfWidth(33);
        std::string last = wordOfWidth(c.usedWidth - 66);
        const int x = 4;
        const int y = 26;
        std::vector<Uint32> justified = drawn([&] { drawTextLine(a + " " + b + " " + last, x, y, Justify::Yes); });
        std::vector<Uint32> expected = drawn([&] {
            display.drawText(x, y, a, display.mainFont);
            display.drawText(x + 33 + c.firstGap, y, b, display.mainFont);
            display.drawText(x + 66 + c.firstGap + c.secondGap, y, last, display.mainFont);
        });
        EXPECT_TRUE(justified == expected);
    }

    // Not justified, the same row is drawn as one text at x.
    std::vector<Uint32> plain = drawn([] { drawTextLine("ab cd", 4, 0, Justify::No); });
    std::vector<Uint32> expected = drawn([] { display.drawText(4, 0, "ab cd", display.mainFont); });
    EXPECT_TRUE(plain == expected);

    // A leading space stays with the first word; a carriage return ending a word is not drawn.
    std::vector<Uint32> leading = drawn([] { drawTextLine(" ab cd\r", 0, 0, Justify::Yes); });
    expected = drawn([] {
        // Both spaces of the piece count for the gap, though only one of them cuts.
        int first = widthOf(" ab");
        int free = 316 - first - widthOf("cd");
        int gap = free / 2 + free % 2;
        display.drawText(0, 0, " ab", display.mainFont);
        display.drawText(first + gap, 0, "cd", display.mainFont);
    });
    EXPECT_TRUE(leading == expected);
}

TEST_F(LineWrappingTest, RightToLeftRowsAreRightAligned)
{
    workspace.addGlyphFallbackFonts();
    workspace.loadConfig(shippedConfig());
    display.rightToLeft = 1;
    const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    const std::string molahs = "\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9";
    StderrCapture quiet;
    // Left-to-right words keep their order, right-aligned, with one space's width of margin.
    std::vector<Uint32> row = drawn([] { drawTextLine("abc def", 4, 13, Justify::No); });
    std::vector<Uint32> expected = drawn([] {
        display.drawText(320 - widthOf("abc def ") - 4, 13, "abc def ", display.mainFont);
    });
    EXPECT_TRUE(row == expected);
    EXPECT_EQ(countCanvasPixelsOtherThan(320 - 4 - widthOf(" "), 0, 4 + widthOf(" "), 240, display.MainBG), 0);

    // Hebrew letters (from DejaVu Sans, as Vera has none) right to left, the number after them
    // on their left, right-aligned the same way.
    row = drawn([&] { drawTextLine(shalom + " 12", 0, 0, Justify::No); });
    TTF_Font* dejaVu = TTF_OpenFont(DejaVuFontPath, 10);
    ASSERT_NE(dejaVu, nullptr);
    ASSERT_EQ(TTF_FontAscent(dejaVu), TTF_FontAscent(display.mainFont));
    expected = drawn([&] {
        const int left = 320 - (widthOf("12 ") + engineWidthOf(dejaVu, molahs) + widthOf(" "));
        blitFromEngine(display.mainFont, "12 ", left, 0);
        blitFromEngine(dejaVu, molahs, left + widthOf("12 "), 0);
    });
    TTF_CloseFont(dejaVu);
    EXPECT_TRUE(row == expected);

    // A justified row without spaces starts at x, also right to left.
    row = drawn([] { drawTextLine("abc", 4, 0, Justify::Yes); });
    expected = drawn([] { display.drawText(4, 0, "abc", display.mainFont); });
    EXPECT_TRUE(row == expected);
}

}

namespace {

// The reading font's measurer, counting what the wrapping asks of it: the calls and the bytes of
// the texts they measure.
class CountingMeasurer : public ReadingFontMeasurer {
public:
    CountingMeasurer() : ReadingFontMeasurer(display) {}

    int width(std::string_view text) override
    {
        count(text);
        return ReadingFontMeasurer::width(text);
    }
    const std::vector<SpaceWidth>& spaceWidths(std::string_view text) override
    {
        count(text);
        return ReadingFontMeasurer::spaceWidths(text);
    }
    const std::vector<int>& prefixWidths(std::string_view text) override
    {
        count(text);
        return ReadingFontMeasurer::prefixWidths(text);
    }

    size_t calls = 0;
    size_t bytes = 0;

private:
    void count(std::string_view text)
    {
        ++calls;
        bytes += text.size();
    }
};

std::string utf8Of(uint32_t character)
{
    std::string text;
    appendUtf8(text, character);
    return text;
}

}

// A row of a run without spaces is found by measuring the run's beginnings together, once: the
// wrapping of a long run asks the measurer a few times per row about a few rows' worth of bytes,
// not once per character about the whole row again, whichever way the row's end is searched for
// (between Chinese characters from the back, or a word longer than a row from the front).
TEST_F(LineWrappingTest, ARunWithoutSpacesIsCutIntoRowsInOneMeasuringPassPerRow)
{
    workspace.addGlyphFallbackFonts();
    symlink(CjkFontPath, (workspace.path() + "/cjk.ttc").c_str());
    std::string chinese;
    std::string beyond;
    const char* const Ideographs[] = { "\xE4\xB8\xAD", "\xE6\x96\x87", "\xE5\xAD\x97", "\xE3\x80\x82", "\xEF\xBC\x8C" };
    for (int i = 0; i < 4000; ++i) {
        chinese += Ideographs[(i * 7) % 5];
        beyond += utf8Of(0x20000 + static_cast<uint32_t>(i % 300));
    }
    struct Case {
        const char* name;
        const char* font;
        int size;
        std::string line;
    };
    const Case cases[] = {
        { "Chinese through the fonts that lend letters", "Vera.ttf", 10, chinese },
        { "Chinese in its own font", "cjk.ttc", 12, chinese },
        { "characters beyond 16 bits", "Vera.ttf", 10, beyond },
        { "one word of letters", "Vera.ttf", 10, repeat("wordlessly", 1500) },
        { "one word of accented letters", "Vera.ttf", 7, repeat("\xC3\xA9t\xC3\xA9", 3000) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFont(c.font, c.size);
        CountingMeasurer measurer;
        const WrapMeasures measures = WrapMeasures::of(measurer, display.logicalWidth - 4);
        measurer.calls = 0;
        measurer.bytes = 0;
        PieceCursor cursor(c.line, 0, c.line.size(), measurer, measures, PieceCursor::Start::Fresh);
        size_t rows = 0;
        for (Piece piece; cursor.next(piece);)
            ++rows;
        ASSERT_GT(rows, 50u);
        EXPECT_LE(measurer.calls, 3 * rows);
        EXPECT_LE(measurer.bytes, 5 * c.line.size());
    }
}

// The widths of all beginnings of a text measured together are the widths textWidth gives for
// each beginning alone, wherever they are known: at every character of a text that needs no
// display order, in the reading font or through the fonts that lend it letters; before the first
// right-to-left letter of one that does.
TEST_F(LineWrappingTest, BeginningsMeasuredTogetherAreAsWideAsEachAlone)
{
    workspace.addGlyphFallbackFonts();
    struct Case {
        const char* name;
        std::string text;
        size_t knownUpTo;  // every character start up to here is known
    };
    const Case cases[] = {
        { "kerned letters", "AVATAR Ty, Wo. LT \"quoted\" To", SIZE_MAX },
        { "lent letters and ideographs", "Caf\xC3\xA9 \xD0\x9C\xD0\xB8\xD1\x80 \xE4\xB8\xAD\xE6\x96\x87, \xCE\xA9mega", SIZE_MAX },
        { "beyond 16 bits", "a\xF0\x9F\x98\x80" "b\xF0\xA0\x80\x80\xF0\xA0\x80\x81 c", SIZE_MAX },
        { "byte-order marks", "ab\xEF\xBB\xBF" "cd\xEF\xBB\xBF", 0 },
        { "bytes that lead nothing and a cut sequence", "ab\x80\xFF cd\xFE \xE2\x82", 0 },
        { "a zero byte", std::string("abc\0def", 7), SIZE_MAX },
        { "Hebrew after Latin", "Say \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D now", 4 },
        { "nested embeddings", "a\xE2\x80\xAB b\xE2\x80\xAA c\xE2\x80\xAC\xE2\x80\xAC d", 1 },
    };
    for (const char* font : { "Vera.ttf", "arial.ttf" }) {
        useFont(font, 13);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(font) + ": " + c.name);
            std::vector<int> widths;
            display.prefixWidths(c.text, widths, display.mainFont);
            ASSERT_EQ(widths.size(), c.text.size() + 1);
            size_t known = 0;
            for (size_t at = 0; at <= c.text.size(); ++at) {
                const std::string beginning = c.text.substr(0, at);
                if (widths[at] != TextMeasures::UnknownWidth) {
                    ++known;
                    EXPECT_EQ(widths[at], display.textWidth(beginning, display.mainFont)) << "the first " << at << " bytes";
                } else if (at <= c.knownUpTo && (at == c.text.size() || sequenceLength(c.text, at, c.text.size()) > 0)
                    && (at == 0 || static_cast<unsigned char>(c.text[at]) < 0x80 || static_cast<unsigned char>(c.text[at]) >= 0xC0)) {
                    ADD_FAILURE() << "the first " << at << " bytes are not measured together";
                }
            }
            EXPECT_GT(known, 1u);
        }
    }
}

// Where a row is put in display order, the widths of its beginnings are not measured together
// but bounded, however its characters come to be ordered: every bound holds, for right-to-left
// letters with their points, digits between them, mirrored brackets, nested embeddings and
// isolates, kerned Latin pairs, ideographs and characters beyond 16 bits, in fonts with and
// without kerning; and the bounds are close enough that most beginnings need no measuring.
TEST_F(LineWrappingTest, WidthsOfRowsInDisplayOrderAreBoundedHoweverTheyAreOrdered)
{
    workspace.addGlyphFallbackFonts();
    const char* const Pieces[] = {
        "\xD7\xA9", "\xD7\x9C", "\xD7\x95", "\xD7\x9D", "\xD7\x90", "\xD6\xB8", "\xD6\xBC", // Hebrew letters and points
        "1", "23", ",", ".", "-", "%", "$", " ", " ", "(", ")", "[", "]", "<", ">", "\xC2\xAB", "\xC2\xBB",
        "AV", "To", "Wa", "Ty", "LT", "e", "f", "j", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
        "\xE2\x80\xAB", "\xE2\x80\xAA", "\xE2\x80\xAC", "\xE2\x81\xA7", "\xE2\x81\xA9", "\xE2\x80\x8F", // embeddings, isolates, RLM
        "\xEF\xBB\xBF", "\xD9\xA3", // a byte-order mark, an Arabic-Indic digit
    };
    uint32_t state = 2024;
    auto below = [&](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    std::vector<std::string> texts;
    for (int i = 0; i < 120; ++i) {
        std::string text = below(2) ? "\xD7\xA9" : "";
        for (uint32_t k = 0, n = 1 + below(40); k < n; ++k)
            text += Pieces[below(sizeof Pieces / sizeof Pieces[0])];
        texts.push_back(text);
    }
    size_t bounded = 0;
    size_t places = 0;
    int64_t spread = 0;  // how far apart the bounds of the places are, in all
    int64_t total = 0;   // how wide the places are, in all
    for (const char* font : { "Vera.ttf", "arial.ttf", "DejaVuSans.ttf" }) {
        for (int size : { 8, 13, 21 }) {
            useFont(font, size);
            for (const std::string& text : texts) {
                SCOPED_TRACE(std::string(font) + " " + std::to_string(size) + ": \"" + text + "\"");
                std::vector<int> widths;
                std::vector<int> least;
                std::vector<int> most;
                display.prefixWidths(text, widths, display.mainFont, &least, &most);
                if (least.empty())
                    continue;
                ++bounded;
                ASSERT_EQ(least.size(), text.size() + 1);
                for (size_t at = 0; at <= text.size(); ++at) {
                    if (widths[at] != TextMeasures::UnknownWidth)
                        continue;
                    const int width = display.textWidth(text.substr(0, at), display.mainFont);
                    EXPECT_LE(least[at], width) << "the first " << at << " bytes";
                    EXPECT_GE(most[at], width) << "the first " << at << " bytes";
                    if (most[at] - least[at] > 100000)
                        continue;  // inside a character: not bounded
                    ++places;
                    spread += most[at] - least[at];
                    total += width;
                }
            }
        }
    }
    EXPECT_GT(bounded, texts.size() * 6);
    ASSERT_GT(places, 0u);
    EXPECT_LT(spread * 4, total) << "the bounds are too loose to spare any measuring";
}

