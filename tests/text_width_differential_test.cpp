// Text widths from the remembered glyph metrics against the font engine's own UTF-8 text-size
// function, which they must give to the pixel: every glyph of the shipped fonts, every pair of
// printable ASCII letters (kerning), normal and bold, sizes 6 to 40, invalid UTF-8, byte-order
// marks, zero bytes and random texts. The font engine is always asked with zero bytes after the
// text, as the display asks it.

#include "TestSupport.h"

#include "display/TextMeasures.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

struct FontFile {
    const char* name;
    const char* path;
};

const FontFile ShippedFonts[] = {
    { "Vera", VeraFontPath },
    { "Liberation Sans", SansFontPath },
    { "DejaVu Sans", DejaVuFontPath },
};

enum class Style { Normal, Bold };

// A font opened for one test, closed at the end of it.
class OpenFont {
public:
    OpenFont(const char* path, int size, Style style) : m_font(TTF_OpenFont(path, size))
    {
        if (m_font && style == Style::Bold)
            TTF_SetFontStyle(m_font, TTF_STYLE_BOLD);
    }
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

// The font engine's width of the text followed by zero bytes; -1 when it fails.
int engineWidth(TTF_Font* font, const std::string& text)
{
    std::string padded = text + std::string(4, '\0');
    int width = 0;
    if (TTF_SizeUTF8(font, padded.c_str(), &width, nullptr) < 0)
        return -1;
    return width;
}

std::string utf8(uint32_t character)
{
    std::string text;
    if (character < 0x80) {
        text += static_cast<char>(character);
    } else if (character < 0x800) {
        text += static_cast<char>(0xC0 | (character >> 6));
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        text += static_cast<char>(0xE0 | (character >> 12));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (character >> 18));
        text += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    }
    return text;
}

std::string shown(const std::string& text)
{
    static const char* const Hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char byte : text) {
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
        } else {
            out += "\\x";
            out += Hex[byte >> 4];
            out += Hex[byte & 15];
        }
    }
    return out;
}

// Empty when the remembered metrics give the font engine's width for every text; otherwise the
// first text where they differ (or where they declined to measure).
std::string firstDifference(TextMeasures& measures, TTF_Font* font, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts) {
        int expected = engineWidth(font, text);
        int width = -2;
        if (!measures.width(font, text, width))
            return "not measured: \"" + shown(text) + "\" (engine " + std::to_string(expected) + ")";
        if (width != expected)
            return "\"" + shown(text) + "\": " + std::to_string(width) + " instead of " + std::to_string(expected);
    }
    return "";
}

// The characters the font has a glyph for (16 bits: the font engine measures no others), and a
// few that it lacks.
std::vector<std::string> everyGlyph(TTF_Font* font)
{
    std::vector<std::string> texts;
    int missing = 0;
    for (uint32_t character = 1; character < 0x10000; ++character) {
        if (character >= 0xD800 && character < 0xE000)
            continue;
        if (TTF_GlyphIsProvided(font, static_cast<Uint16>(character)) != 0)
            texts.push_back(utf8(character));
        else if (missing++ % 500 == 0)
            texts.push_back(utf8(character));
    }
    return texts;
}

std::vector<std::string> asciiPairs()
{
    std::vector<std::string> texts;
    for (char first = 0x20; first < 0x7F; ++first)
        for (char second = 0x20; second < 0x7F; ++second)
            texts.push_back(std::string { first, second });
    return texts;
}

// Texts that are not well-formed UTF-8, or that the font engine reads in its own ways.
const char* const OddTexts[] = {
    "a\xE2\x82",                   // cut inside a sequence at the end: zero bytes are read
    "\xF0\x9F",                    //
    "\xC3",                        //
    "\xE2",                        //
    "W\xF0",                       //
    "\x80\xBF\x80 x",              // continuation bytes alone
    "\xFE\xFF ab \xFF",            // bytes that lead nothing
    "\xF8\x88\x80\x80\x80 five",   // five- and six-byte leads
    "\xFC\x84\x80\x80\x80\x80 six",
    "a\xC0\x80 b",                 // an overlong zero ends the text
    "a\xE0\x80\x80 b",             //
    "a\xF0\x80\x80\x80 b",         //
    "\xEF\xBB\xBF" "AV",           // byte-order mark first
    "A\xEF\xBB\xBFV",              // and between a kerned pair
    "To\xEF\xBF\xBE" "ab\xEF\xBB\xBF" "cd", // swapped mark: the next characters are swapped
    "\xEF\xBF\xBE\xC3\xA9\xE2\x82\xAC",
    "x\xED\xA0\x80y",              // a surrogate
    "\xF0\x9F\x98\x80 \xF0\x90\x8D\x88", // above 16 bits: cut to 16 bits
    "\xF4\x8F\xBF\xBF",
    "\xC3\xA9\xC3",                // cut at the end after a whole letter
    "a\xE2",                       //
    " ",                           // spaces
    "   leading",
    "trailing   ",
    "\xE2\x80\x9C" "quoted\xE2\x80\x9D \xE2\x80\x94 dash",
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
    "\xCE\xB1\xCE\xB2\xCE\xB3 \xD0\xB0\xD0\xB1\xD0\xB2",
    "\xE4\xB8\xAD\xE6\x96\x87",
    "\t\r\x01\x1F",
};

// Random texts of well-formed letters from many scripts, invalid bytes, marks and spaces.
class TextGenerator {
public:
    explicit TextGenerator(uint32_t seed) : m_state(seed * 2654435761u + 7u) {}

    uint32_t below(uint32_t n)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % n;
    }

    std::string text()
    {
        static const uint32_t Ranges[][2] = {
            { 0x20, 0x7F }, { 0xA0, 0x180 }, { 0x370, 0x400 }, { 0x400, 0x460 }, { 0x5D0, 0x5EB }, { 0x620, 0x660 },
            { 0x2000, 0x2070 }, { 0x20A0, 0x20C0 }, { 0x4E00, 0x4E40 }, { 0xFB00, 0xFB10 }, { 0x1F600, 0x1F640 },
        };
        std::string text;
        uint32_t length = below(8) == 0 ? 80 + below(200) : 1 + below(40);
        for (uint32_t i = 0; i < length; ++i) {
            uint32_t kind = below(100);
            if (kind < 55) {
                text += static_cast<char>(0x20 + below(0x5F));
            } else if (kind < 85) {
                const uint32_t* range = Ranges[below(sizeof Ranges / sizeof Ranges[0])];
                text += utf8(range[0] + below(range[1] - range[0]));
            } else if (kind < 95) {
                text += static_cast<char>(0x80 + below(0x80));
            } else if (kind < 97) {
                text += below(2) ? "\xEF\xBB\xBF" : "\xEF\xBF\xBE";
            } else {
                text += ' ';
            }
        }
        return text;
    }

private:
    uint32_t m_state;
};

class TextWidthDifferentialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TTF_WasInit())
            TTF_Init();
    }

    TextMeasures measures;
};

// Every font size from 6 to 40 points at full scale; in the slow builds every second or third
// of them (40 always), so that those still measure every font and style in small and large sizes.
std::vector<int> fontSizes()
{
    const int step = std::max(1, static_cast<int>(1.0 / (3.0 * testScale())));
    std::vector<int> sizes;
    for (int size = 6; size < 40; size += step)
        sizes.push_back(size);
    sizes.push_back(40);
    return sizes;
}

}

TEST_F(TextWidthDifferentialTest, EveryGlyphOfTheShippedFontsAtEverySizeNormalAndBold)
{
    for (const FontFile& file : ShippedFonts) {
        for (int size : fontSizes()) {
            for (Style style : { Style::Normal, Style::Bold }) {
                SCOPED_TRACE(std::string(file.name) + " " + std::to_string(size) + (style == Style::Bold ? " bold" : ""));
                OpenFont font(file.path, size, style);
                ASSERT_NE(font.get(), nullptr);
                ASSERT_EQ(firstDifference(measures, font.get(), everyGlyph(font.get())), "");
                measures.forget();
            }
        }
    }
}

TEST_F(TextWidthDifferentialTest, EveryPairOfPrintableLettersIsKernedAsTheFontEngineKernsIt)
{
    const std::vector<std::string> pairs = asciiPairs();
    for (const FontFile& file : ShippedFonts) {
        for (int size : fontSizes()) {
            for (Style style : { Style::Normal, Style::Bold }) {
                SCOPED_TRACE(std::string(file.name) + " " + std::to_string(size) + (style == Style::Bold ? " bold" : ""));
                OpenFont font(file.path, size, style);
                ASSERT_NE(font.get(), nullptr);
                ASSERT_EQ(firstDifference(measures, font.get(), pairs), "");
                // Without kerning the pairs are plain sums.
                TTF_SetFontKerning(font.get(), 0);
                ASSERT_EQ(firstDifference(measures, font.get(), pairs), "");
                measures.forget();
            }
        }
    }
}

TEST_F(TextWidthDifferentialTest, InvalidUtf8MarksZeroBytesAndRandomTextsMeasureAsTheFontEngineMeasures)
{
    std::vector<std::string> odd(std::begin(OddTexts), std::end(OddTexts));
    // Zero bytes inside the text: the font engine stops there, but a sequence cut by the zero
    // byte still takes the bytes after it.
    odd.push_back(std::string("ab\0cd", 5));
    odd.push_back(std::string("\0abc", 4));
    odd.push_back(std::string("a\xE2\0\x82\x82", 5));
    odd.push_back(std::string("a\xF0\x9F\0\x98", 5));
    TextGenerator random(14);
    std::vector<std::string> texts;
    for (int i = 0; i < 150; ++i)
        texts.push_back(random.text());
    for (const FontFile& file : ShippedFonts) {
        for (int size : fontSizes()) {
            for (Style style : { Style::Normal, Style::Bold }) {
                SCOPED_TRACE(std::string(file.name) + " " + std::to_string(size) + (style == Style::Bold ? " bold" : ""));
                OpenFont font(file.path, size, style);
                ASSERT_NE(font.get(), nullptr);
                ASSERT_EQ(firstDifference(measures, font.get(), odd), "");
                ASSERT_EQ(firstDifference(measures, font.get(), texts), "");
            }
            measures.forget();
        }
    }
}

TEST_F(TextWidthDifferentialTest, TheWidthBeforeEverySpaceIsTheWidthOfThatPartAlone)
{
    // Spaces where characters begin, spaces taken as a byte of the character before them, spaces
    // after a zero byte or after an overlong zero, byte-order marks and swapped characters.
    std::vector<std::string> texts(std::begin(OddTexts), std::end(OddTexts));
    texts.push_back("A\xE2 V \xF0 x  y\xC3 ");
    texts.push_back(std::string("To \xE2\0 a b", 9));
    texts.push_back(std::string("a b\0c d ", 9));
    texts.push_back("a \xC0\x80 b c");
    texts.push_back("\xEF\xBF\xBE ab cd \xEF\xBB\xBF ef g");
    TextGenerator random(41);
    for (int i = 0; i < 60; ++i)
        texts.push_back(random.text());
    std::vector<TextMeasures::SpaceWidth> spaces;
    for (const FontFile& file : ShippedFonts) {
        for (int size : { 6, 10, 13, 24, 40 }) {
            for (Style style : { Style::Normal, Style::Bold }) {
                SCOPED_TRACE(std::string(file.name) + " " + std::to_string(size) + (style == Style::Bold ? " bold" : ""));
                OpenFont font(file.path, size, style);
                ASSERT_NE(font.get(), nullptr);
                for (const std::string& text : texts) {
                    SCOPED_TRACE("\"" + shown(text) + "\"");
                    ASSERT_TRUE(measures.spaceWidths(font.get(), text, spaces));
                    size_t next = 0;
                    for (size_t at = 0; at < text.size(); ++at) {
                        if (text[at] != ' ')
                            continue;
                        ASSERT_LT(next, spaces.size());
                        ASSERT_EQ(spaces[next].position, at);
                        ASSERT_EQ(spaces[next].width, engineWidth(font.get(), text.substr(0, at))) << "space at " << at;
                        ++next;
                    }
                    ASSERT_EQ(next, spaces.size());
                }
            }
        }
        measures.forget();
    }
}

TEST_F(TextWidthDifferentialTest, ChangedStylesAreMeasuredAnewAndUnknownOnesAreLeftToTheFontEngine)
{
    OpenFont font(VeraFontPath, 14, Style::Normal);
    ASSERT_NE(font.get(), nullptr);
    const std::vector<std::string> texts { "AVAWAY Tolerance", "ffi \xC3\xA9t\xC3\xA9", "W" };
    ASSERT_EQ(firstDifference(measures, font.get(), texts), "");
    // Made bold after it was measured: the remembered metrics are taken again.
    TTF_SetFontStyle(font.get(), TTF_STYLE_BOLD);
    ASSERT_EQ(firstDifference(measures, font.get(), texts), "");
    TTF_SetFontStyle(font.get(), TTF_STYLE_NORMAL);
    ASSERT_EQ(firstDifference(measures, font.get(), texts), "");

    // Styles and settings whose arithmetic is not repeated are measured by the font engine.
    int width = 0;
    for (int style : { TTF_STYLE_ITALIC, TTF_STYLE_UNDERLINE, TTF_STYLE_BOLD | TTF_STYLE_ITALIC }) {
        TTF_SetFontStyle(font.get(), style);
        EXPECT_FALSE(measures.width(font.get(), "AV", width)) << style;
    }
    TTF_SetFontStyle(font.get(), TTF_STYLE_NORMAL);
    TTF_SetFontOutline(font.get(), 1);
    EXPECT_FALSE(measures.width(font.get(), "AV", width));
    TTF_SetFontOutline(font.get(), 0);
    EXPECT_TRUE(measures.width(font.get(), "AV", width));
    EXPECT_EQ(width, engineWidth(font.get(), "AV"));
}

TEST_F(TextWidthDifferentialTest, ReplacementCharactersBesideLettersOfOtherScriptsMeasureAsTheFontEngineMeasures)
{
    // U+FFFD reaches past its advance in some fonts (one pixel in DejaVu Sans at 16), so the
    // width of a text depends on whether it comes last: it stands before and after letters of
    // other scripts, some of which each font lacks, the right-to-left ones also in the order they
    // are shown.
    static const char* const Texts[] = {
        "\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD",                     // U+FFFD alone and twice
        "\xEF\xBF\xBD\xD7\xA9", "\xD7\xA9\xEF\xBF\xBD",                 // Hebrew shin, in both orders
        "\xEF\xBF\xBD\xD7\xA9\xD7\x9C", "\xD7\x9C\xD7\xA9\xEF\xBF\xBD", // shin lamed
        "\xEF\xBF\xBD\xD8\xB3", "\xD8\xB3\xEF\xBF\xBD",                 // Arabic seen
        "\xEF\xBF\xBD\xEF\xBA\xB3\xEF\xBA\xB4",                         // and two of its joined forms
        "\xEF\xBF\xBD\xE4\xB8\xAD", "\xE4\xB8\xAD\xEF\xBF\xBD",         // a Chinese letter
        "\xEF\xBF\xBD\xE3\x80\x82\xD7\xA9",                             // ideographic full stop, shin
        "\xEF\xBF\xBD\xE3\x82\xAB\xE6\x96\x87",                         // katakana, Chinese
        "\xEF\xBF\xBD\xED\x95\x9C", "\xED\x95\x9C\xEF\xBF\xBD",         // Korean
        "\xEF\xBF\xBD\xCE\xB1\xD0\xB1",                                 // Greek, Cyrillic
        "\xEF\xBF\xBD" "a", "W\xEF\xBF\xBD",                            // Latin
        "\xEF\xBF\xBD \xD7\xA9", "\xD7\xA9 \xEF\xBF\xBD",               // with a space
        "\xE3\x80\x82\xD7\xA9", "\xD7\xA9\xE3\x80\x82",                 // no U+FFFD
    };
    const std::vector<std::string> texts(std::begin(Texts), std::end(Texts));
    const FontFile Fonts[] = {
        { "Vera", VeraFontPath },
        { "Liberation Sans", SansFontPath },
        { "DejaVu Sans", DejaVuFontPath },
        { "WenQuanYi Micro Hei", CjkFontPath },
    };
    for (const FontFile& file : Fonts) {
        for (int size : { 6, 10, 13, 16, 20, 24, 40 }) {
            for (Style style : { Style::Normal, Style::Bold }) {
                SCOPED_TRACE(std::string(file.name) + " " + std::to_string(size) + (style == Style::Bold ? " bold" : ""));
                OpenFont font(file.path, size, style);
                ASSERT_NE(font.get(), nullptr);
                ASSERT_EQ(firstDifference(measures, font.get(), texts), "");
            }
            measures.forget();
        }
    }
}

TEST_F(TextWidthDifferentialTest, MixedRowsMeasureRunByRunAsTheFontEngineMeasuresEachRunInItsOwnFont)
{
    // Rows mixing Latin, Cyrillic, Greek, Hebrew, Arabic and its presentation forms, ideographs,
    // characters beyond 16 bits and characters no font has, measured through a reading font and
    // the fonts that lend it letters. The runs are cut here from the characters themselves: each
    // character goes to the first font that has its glyph (the first font when none has it), a
    // character beyond 16 bits is U+FFFD; the width is the sum of the font engine's widths.
    static const uint32_t Ranges[][2] = {
        { 0x20, 0x7F }, { 0xA0, 0x180 }, { 0x370, 0x3D0 }, { 0x400, 0x460 }, { 0x5B0, 0x5EB }, { 0x620, 0x660 },
        { 0xFE70, 0xFEFC }, { 0x4E00, 0x4E80 }, { 0x3040, 0x30A0 }, { 0xAC00, 0xAC40 }, { 0x2000, 0x2070 },
        { 0x1F600, 0x1F640 }, { 0x29E30, 0x29E40 }, { 0x0E00, 0x0E10 },
    };
    TextGenerator random(23);
    std::vector<std::vector<uint32_t>> rows;
    for (int i = 0; i < 80; ++i) {
        std::vector<uint32_t> row;
        const uint32_t length = 1 + random.below(60);
        for (uint32_t k = 0; k < length; ++k) {
            const uint32_t* range = Ranges[random.below(sizeof Ranges / sizeof Ranges[0])];
            row.push_back(random.below(4) == 0 ? ' ' : range[0] + random.below(range[1] - range[0]));
        }
        rows.push_back(row);
    }
    const char* const Readers[] = { VeraFontPath, SansFontPath };
    for (const char* reader : Readers) {
        for (int size : { 6, 10, 13, 24 }) {
            for (Style style : { Style::Normal, Style::Bold }) {
                SCOPED_TRACE(std::string(reader) + " " + std::to_string(size) + (style == Style::Bold ? " bold" : ""));
                OpenFont first(reader, size, style);
                OpenFont dejaVu(DejaVuFontPath, size, style);
                OpenFont cjk(CjkFontPath, size, style);
                ASSERT_NE(cjk.get(), nullptr);
                TextMeasures::FontChain chain;
                chain.fonts[chain.count++] = first.get();
                chain.fonts[chain.count++] = dejaVu.get();
                chain.fonts[chain.count++] = cjk.get();
                for (const std::vector<uint32_t>& row : rows) {
                    std::string text;
                    std::string run;
                    TTF_Font* runFont = nullptr;
                    int expected = 0;
                    size_t runs = 0;
                    for (uint32_t character : row) {
                        text += utf8(character);
                        const uint32_t drawn = character > 0xFFFF ? 0xFFFD : character;
                        TTF_Font* font = chain.fonts[0];
                        for (size_t k = 0; k < chain.count; ++k) {
                            if (TTF_GlyphIsProvided(chain.fonts[k], static_cast<Uint16>(drawn))) {
                                font = chain.fonts[k];
                                break;
                            }
                        }
                        if (font != runFont && !run.empty()) {
                            expected += engineWidth(runFont, run);
                            ++runs;
                            run.clear();
                        }
                        runFont = font;
                        run += utf8(drawn);
                    }
                    if (!run.empty()) {
                        expected += engineWidth(runFont, run);
                        ++runs;
                    }
                    int width = -1;
                    ASSERT_TRUE(measures.width(chain, text, width)) << shown(text);
                    ASSERT_EQ(width, expected) << shown(text) << " in " << runs << " runs";
                }
            }
            measures.forget();
        }
    }
}
