// The fast wrapping, the remembered row breaks, the page composition and the one-pass loading
// against plain implementations that follow the rules step by step (kept below, exactly as the
// reader first did it): on many generated texts, fonts, sizes and widths, forward and backward,
// with and without shift, comparing pieces, positions, results and canvas pixels.

#include "LineSplitting.h"
#include "TestSupport.h"
#include "Wrapping.h"

#include "display/TextLayout.h"
#include "platform/Utf8.h"
#include "reading/BreakOpportunities.h"
#include "reading/LineBreaks.h"
#include "reading/PageComposition.h"
#include "reading/ReadingFontMeasurer.h"
#include "reading/TextLineDrawing.h"
#include "reading/TextCleanup.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace testing_support;

// ---- The plain wrapping and page composition, as first written, kept as the reference ----------
namespace reference {

bool plainDrawPageForward(Shift shift);
bool plainDrawPageBackward(Shift shift);


// The number of bytes of the UTF-8 sequence that starts at position i, never reaching past the
// end of the text. A byte that leads no sequence (a continuation byte, 0xFE, 0xFF) counts as one
// character of its own, and a sequence cut short by the end of the text ends there.
size_t sequenceLength(const std::string& text, size_t i)
{
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    if (lead >= 0xFC && lead <= 0xFD)
        length = 6;
    else if (lead >= 0xF8 && lead <= 0xFB)
        length = 5;
    else if (lead >= 0xF0 && lead <= 0xF7)
        length = 4;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xC0 && lead <= 0xDF)
        length = 2;
    size_t left = text.size() - i;
    return length < left ? length : left;
}

// The measures a line is wrapped with, taken from the reading font and the screen at each call.
struct WrapMeasures {
    int textWidth;
    unsigned minChars;   // fewer characters than this surely fit
    unsigned maxNarrow;  // at most this many characters may fit
    size_t guess;        // where the search for a break starts

    static WrapMeasures current()
    {
        WrapMeasures measures;
        measures.textWidth = display.logicalWidth - 4;
        int widest = letterWidth("W");
        int narrowest = letterWidth("i");
        int usual = letterWidth("s");
        int width = measures.textWidth > 0 ? measures.textWidth : 0;
        measures.minChars = static_cast<unsigned>(width / widest);
        measures.maxNarrow = static_cast<unsigned>(width / narrowest);
        measures.guess = static_cast<size_t>(width / usual) + 10;
        return measures;
    }

    // A letter the font cannot measure counts as one pixel wide, so that the divisions stay
    // defined.
    static int letterWidth(const char* letter)
    {
        int width = engineWidth(letter);
        return width > 0 ? width : 1;
    }

    // The reference measures with the font engine itself, never with the remembered glyph
    // metrics of the reader.
    static int engineWidth(const std::string& text)
    {
        int width = 0;
        if (text.empty() || TTF_SizeUTF8(display.mainFont, text.c_str(), &width, nullptr) < 0)
            return 0;
        return width;
    }
};

// The reference measures what the display draws: bytes that are no well-formed UTF-8 and
// characters beyond 16 bits, which the font engine would take for other characters, are drawn
// as U+FFFD (the working folder has no fonts to lend letters, so the reading font draws all), and
// the characters are drawn in display order, in the direction of the text's own first strong
// letter. The order counts: a glyph that reaches past its advance (U+FFFD does by one pixel in
// DejaVu Sans) widens the text only when it is drawn last, so U+FFFD before a Hebrew letter is
// one pixel wider shown right to left than in the order it is stored.
int widthOf(const std::string& text)
{
    std::string drawn;
    bool reordered = false;
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        uint32_t character = decodeCharacter(text, i, length);
        i += length;
        appendUtf8(drawn, character > 0xFFFF ? ReplacementCharacter : character);
        reordered = reordered || asksForReordering(character);
    }
    // A text that holds no right-to-left letter (nor any other character that asks for
    // reordering) is shown in the order it is stored.
    if (!reordered)
        return drawn.empty() ? 0 : WrapMeasures::engineWidth(drawn);
    static TextLayout layout;
    std::string shown;
    layout.displayOrder(drawn, firstStrongDirection(drawn), shown);
    return shown.empty() ? 0 : WrapMeasures::engineWidth(shown);
}

bool fits(const std::string& rest, size_t bytes, const WrapMeasures& measures)
{
    return widthOf(rest.substr(0, bytes)) <= measures.textWidth;
}

// The character of the UTF-8 sequence rest[i, i + length): U+FFFD when it is not well formed (a
// byte that leads nothing, a byte after the lead that continues nothing, an overlong form, a
// surrogate, a value beyond Unicode).
char32_t characterAt(const std::string& rest, size_t i, size_t length)
{
    const unsigned char lead = static_cast<unsigned char>(rest[i]);
    if (length == 1)
        return lead < 0x80 ? lead : 0xFFFD;
    const size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length != expected || lead > 0xF4)
        return 0xFFFD;
    char32_t value = lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(rest[i + k]) & 0xC0) != 0x80)
            return 0xFFFD;
        value = (value << 6) | (static_cast<unsigned char>(rest[i + k]) & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0xFFFD;
    return value;
}

// Where the next piece of rest ends. The places a row may end at are the spaces and the places
// between two characters that mayBreakBetween allows; the last of them within the first guess
// characters (up to the last character of a shorter rest) whose piece fits is taken. Without
// one, the piece is the run of whole characters, at least one and at most maxNarrow, that grows
// while it fits.
size_t findBreak(const std::string& rest, const WrapMeasures& measures)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < rest.size(); i += sequenceLength(rest, i))
        starts.push_back(i);
    const size_t last = measures.guess < starts.size() ? starts[measures.guess] : starts.back();
    for (size_t k = last + 1; k-- > 0;) {
        bool place = rest[k] == ' ';
        auto at = std::find(starts.begin(), starts.end(), k);
        if (!place && k > 0 && at != starts.end()) {
            size_t before = *(at - 1);
            place = mayBreakBetween(characterAt(rest, before, k - before), characterAt(rest, k, sequenceLength(rest, k)));
        }
        if (place && fits(rest, k, measures))
            return k;
    }
    const size_t most = measures.maxNarrow > 1 ? measures.maxNarrow : 1;
    size_t count = 1;
    while (count < most && count < starts.size()) {
        size_t next = count + 1 < starts.size() ? starts[count + 1] : rest.size();
        if (!fits(rest, next, measures))
            break;
        ++count;
    }
    return count < starts.size() ? starts[count] : rest.size();
}

// What a break after bytes of rest consumes: the space at which it was broken.
size_t consumedAfter(const std::string& rest, size_t bytes) { return bytes < rest.size() && rest[bytes] == ' ' ? 1 : 0; }

unsigned countCharacters(const std::string& text)
{
    unsigned count = 0;
    for (size_t i = 0; i < text.size(); i += sequenceLength(text, i))
        ++count;
    return count;
}

// Cuts a line into pieces that fit the text width. Short runs are decided by counting characters
// against the widths of "W" and "i"; only runs the counts cannot decide are measured. A break at a
// space drops the space; a break between two characters drops nothing.
std::vector<std::string> wrapLine(const std::string& text)
{
    const WrapMeasures measures = WrapMeasures::current();
    std::vector<std::string> pieces;
    std::string rest = text;
    unsigned n = countCharacters(rest);
    if (n < measures.minChars || n == 0) {
        // Also an empty line gives one (empty) piece, a blank row.
        pieces.push_back(rest);
        return pieces;
    }
    bool mayFitWhole = n <= measures.maxNarrow;
    for (;;) {
        if (mayFitWhole && widthOf(rest) <= measures.textWidth) {
            pieces.push_back(rest);
            return pieces;
        }
        size_t pos = findBreak(rest, measures);
        pieces.push_back(rest.substr(0, pos));
        rest.erase(0, pos + consumedAfter(rest, pos));
        n = countCharacters(rest);
        if (n == 0)
            return pieces;
        mayFitWhole = n <= measures.maxNarrow;
    }
}


int32_t lineCount() { return static_cast<int32_t>(document.lines.size()); }

int32_t lineLength(int32_t line) { return static_cast<int32_t>(document.lines[static_cast<size_t>(line)].size()); }

// Rows per page: a reading font taller than the screen still shows one row.
int32_t rowsPerPage() { return display.linesPerPage > 0 ? display.linesPerPage : 1; }

int leftMargin() { return display.ScrollBarPos == 0 ? 4 : 0; }

Justify justifyRow(bool lastOfLine)
{
    return display.JustifyText == 1 && !lastOfLine ? Justify::Yes : Justify::No;
}

// A place file may hold positions the drawing never produces: a line before the first one
// becomes the start of the document, and an offset before the start of a line its start.
void makeSafe(TextPos& pos)
{
    if (pos.line < 0)
        pos = TextPos();
    if (pos.offset < 0)
        pos.offset = 0;
}

// The end of the line before the given one, which is the same place as the start of the given
// line; before the first line it is the start of the document.
TextPos endOfPreviousLine(int32_t line)
{
    TextPos pos;
    if (line - 1 < 0)
        return pos;
    pos.line = line - 1;
    pos.offset = pos.line < lineCount() ? lineLength(pos.line) + 1 : 0;
    return pos;
}

// How far a row that starts at offset in the line moves the position: its length and the space
// its break consumed; after the last row of the line, one past the line's end.
int32_t advanceOf(const std::string& line, int32_t offset, const std::string& piece)
{
    size_t end = static_cast<size_t>(offset) + piece.size();
    return static_cast<int32_t>(piece.size() + (end >= line.size() || line[end] == ' ' ? 1 : 0));
}

// Where the piece after the first count pieces of the line's start begins.
int32_t startAfter(const std::string& line, const std::vector<std::string>& pieces, size_t count)
{
    int32_t at = 0;
    for (size_t i = 0; i < count; ++i)
        at += advanceOf(line, at, pieces[i]);
    return at;
}

// The clear page with the progress bar's background. The bar's height is covered on both pages
// before they are compared (coverProgressBar): its rule is not copied here, and the heights of
// known positions are worked out by hand in the page composition test.
void coverProgressBar()
{
    int16_t barX = static_cast<int16_t>(display.ScrollBarPos == 0 ? 0 : display.logicalWidth - 2);
    display.fillRect(barX, 0, 2, display.logicalHeight, display.StatBarBG);
}

void startPage()
{
    display.clear();
    coverProgressBar();
}

// Fills the page from the top, starting at drawPos. Afterwards anchorPos is the top of the page
// and drawPos the place after the last row shown.
bool plainDrawPageForward(Shift shift)
{
    makeSafe(document.drawPos);
    makeSafe(document.anchorPos);
    TextPos& drawPos = document.drawPos;
    TextPos& anchorPos = document.anchorPos;
    const int32_t n = lineCount();
    const int32_t rows = rowsPerPage();
    // After the end of a line is the start of the next one; the page top moves along with it.
    if (drawPos.line < n && lineLength(drawPos.line) < drawPos.offset) {
        if (anchorPos == drawPos)
            anchorPos = TextPos { drawPos.line + 1, 0 };
        drawPos = TextPos { drawPos.line + 1, 0 };
    }

    startPage();
    if (n == 0)
        return true;

    // From the end of the document the page is drawn backward, so that its last row is at the top
    // with blank rows below it.
    if (drawPos.line >= n) {
        int32_t end = n + rows - 2;
        drawPos = TextPos { end > 0 ? end : 0, 0 };
        anchorPos = drawPos;
        return plainDrawPageBackward(shift);
    }

    bool shifting = shift == Shift::Yes;
    int32_t row = 0;
    while (row < rows) {
        if (drawPos.line >= n) {
            // A virtual blank line after the end of the document.
            ++drawPos.line;
            ++row;
            continue;
        }
        const std::string line(document.lines[static_cast<size_t>(drawPos.line)]);
        std::vector<std::string> pieces = wrapLine(line.substr(static_cast<size_t>(drawPos.offset)));

        if (shifting && !pieces.empty()) {
            int32_t skipped = advanceOf(line, drawPos.offset, pieces.front());
            anchorPos.offset += skipped;
            if (anchorPos.line < n && lineLength(anchorPos.line) < anchorPos.offset)
                anchorPos = TextPos { anchorPos.line + 1, 0 };
            drawPos.offset += skipped;
            pieces.erase(pieces.begin());
        }
        shifting = false;

        if (pieces.empty()) {
            drawPos = TextPos { drawPos.line + 1, 0 };
            continue;
        }

        size_t drawnCount = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            bool last = i + 1 == pieces.size();
            drawTextLine(pieces[i], leftMargin(), (row + static_cast<int32_t>(i)) * display.mainLineHeight,
                justifyRow(last), paragraphDirection(line));
            drawPos.offset += advanceOf(line, drawPos.offset, pieces[i]);
            drawnCount = i + 1;
            if (last || row + static_cast<int32_t>(i) + 1 >= rows)
                break;
        }
        if (drawnCount < pieces.size())
            break; // The page is full; drawPos stays at the first piece not drawn.
        row += static_cast<int32_t>(drawnCount);
        drawPos = TextPos { drawPos.line + 1, 0 };
    }
    return true;
}

// Fills the page from the bottom, ending at drawPos. Afterwards drawPos is the top of the page and
// anchorPos the place after the last row shown; when the start of the document comes first, the
// first page is drawn forward instead.
bool plainDrawPageBackward(Shift shift)
{
    makeSafe(document.drawPos);
    makeSafe(document.anchorPos);
    TextPos& drawPos = document.drawPos;
    TextPos& anchorPos = document.anchorPos;
    const int32_t n = lineCount();
    const int32_t rows = rowsPerPage();

    startPage();
    if (n == 0)
        return false;

    bool shifting = shift == Shift::Yes;
    int32_t row = 0;
    while (row < rows) {
        if (drawPos.line <= 0 && drawPos.offset <= 0) {
            drawPos = TextPos();
            anchorPos = TextPos();
            return plainDrawPageForward(shifting ? Shift::Yes : Shift::No);
        }

        if (drawPos.line >= n) {
            // A virtual blank line after the end of the document.
            if (shifting) {
                --drawPos.line;
                --anchorPos.line;
                ++row;
                if (anchorPos.line < 0)
                    anchorPos = TextPos();
                else if (anchorPos.line < n)
                    anchorPos.offset = lineLength(anchorPos.line) + 1;
                shifting = false;
            }
            --drawPos.line;
            if (drawPos.line < 0)
                drawPos = TextPos();
            else if (drawPos.line < n)
                drawPos.offset = lineLength(drawPos.line) + 1;
            ++row;
            continue;
        }

        const std::string line(document.lines[static_cast<size_t>(drawPos.line)]);
        size_t prefix = static_cast<size_t>(drawPos.offset) < line.size() ? static_cast<size_t>(drawPos.offset) : line.size();
        std::vector<std::string> pieces = wrapLine(line.substr(0, prefix));

        if (shifting) {
            if (!pieces.empty())
                pieces.pop_back();
            if (pieces.empty())
                anchorPos = endOfPreviousLine(anchorPos.line);
            else
                anchorPos.offset = startAfter(line, pieces, pieces.size());
        }

        if (pieces.empty()) {
            drawPos = endOfPreviousLine(drawPos.line);
            shifting = false;
            continue;
        }

        size_t drawnCount = 0;
        for (size_t j = 0; j < pieces.size(); ++j) {
            const std::string& piece = pieces[pieces.size() - 1 - j];
            int32_t y = (rows - 1 - (row + static_cast<int32_t>(j))) * display.mainLineHeight;
            drawTextLine(piece, leftMargin(), y, justifyRow(j == 0), paragraphDirection(line));
            drawnCount = j + 1;
            if (j + 1 == pieces.size() || row + static_cast<int32_t>(j) + 1 >= rows)
                break;
        }
        shifting = false;
        if (drawnCount < pieces.size()) {
            // The page is full: its top is the topmost piece drawn.
            drawPos.offset = startAfter(line, pieces, pieces.size() - drawnCount);
            break;
        }
        row += static_cast<int32_t>(drawnCount);
        drawPos = endOfPreviousLine(drawPos.line);
    }
    return false;
}

// The Windows-1252 typographic characters and their plain replacements, applied in this order.
struct Replacement {
    char byte;
    const char* text;
};
const Replacement ExtendedCharacters[] = {
    { '\x91', "'" },
    { '\x92', "'" },
    { '\x93', "\"" },
    { '\x94', "\"" },
    { '\x97', "-" },
    { '\x85', "..." },
    { '\x1F', "" },
};

void replaceEverywhere(std::string& line, char byte, const std::string& replacement)
{
    if (line.find(byte) == std::string::npos)
        return;
    std::string result;
    result.reserve(line.size() + line.size() / 4);
    for (char c : line) {
        if (c == byte)
            result += replacement;
        else
            result += c;
    }
    line.swap(result);
}

// One line as it leaves the clean-up: without a leading byte-order mark, without one trailing
// carriage return, and with the typographic characters replaced when asked.
void cleanLine(std::string& line, bool convertExtended)
{
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0)
        line.erase(0, 3);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (convertExtended)
        for (const Replacement& replacement : ExtendedCharacters)
            replaceEverywhere(line, replacement.byte, replacement.text);
}

void splitLines(bool convertExtended, const std::string& text, std::vector<std::string>& lines,
    const std::string& delimiters)
{
    const size_t none = std::string::npos;
    size_t start = 0;
    size_t end = text.find_first_of(delimiters);
    while (start != none || end != none) {
        std::string line = end == none ? text.substr(start) : text.substr(start, end - start);
        cleanLine(line, convertExtended);
        lines.push_back(std::move(line));
        // A run of delimiters is one separator: the next line starts after the whole run.
        start = end == none ? none : text.find_first_not_of(delimiters, end);
        end = start == none ? none : text.find_first_of(delimiters, start);
    }
}

void joinParagraphs(std::vector<std::string>& lines)
{
    std::vector<std::string> output;
    std::string paragraph;
    for (const std::string& line : lines) {
        if (line.empty()) {
            if (!paragraph.empty()) {
                output.push_back(paragraph);
                paragraph.clear();
            }
            output.emplace_back();
            continue;
        }
        if (line[0] == ' ') {
            // An indented line starts a new paragraph, closing the one being built even when
            // it is empty.
            output.push_back(paragraph);
            paragraph.clear();
        }
        if (paragraph.empty())
            paragraph = line;
        else {
            paragraph += ' ';
            paragraph += line;
        }
    }
    if (!paragraph.empty())
        output.push_back(paragraph);
    lines.swap(output);
}

}

namespace {

// A small fixed generator, so that a failure can be repeated.
class Generator {
public:
    // Texts to be drawn leave out the broken sequences of three bytes and more: the font engine
    // reads past the end of a row that ends inside such a sequence, so the row's pixels would
    // depend on that memory.
    enum class Letters { All, Drawable };
    explicit Generator(uint32_t seed, Letters letters = Letters::All)
        : m_state(seed * 2654435761u + 1u), m_letters(letters == Letters::All ? 19 : 15)
    {
    }

    uint32_t below(uint32_t n)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % n;
    }

    // One word: mostly plain letters, sometimes multi-byte letters, invalid bytes, a word longer
    // than any row, or punctuation; or a run of Chinese, Japanese and Korean characters with
    // their punctuation (and now and then a Latin letter or a digit), shorter or longer than a
    // row.
    std::string word()
    {
        static const char* const Letters[] = {
            "a", "e", "i", "m", "s", "t", "W", "l", ".", ",", "\xC3\xA9", "\xD7\xA9", "\x80",
            "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF", "\xE2\x82", "\xFC\x80", "@",
        };
        static const char* const Cjk[] = {
            "\xE4\xB8\xAD", "\xE6\x96\x87", "\xE5\xAD\x97", "\xE3\x81\xAE", "\xE3\x82\xAB", "\xED\x95\x9C", // 中文字のカ한
            "\xE3\x80\x82", "\xEF\xBC\x8C", "\xE3\x80\x81", "\xEF\xBC\x81",                              // 。，、！
            "\xE3\x80\x8C", "\xE3\x80\x8D", "\xEF\xBC\x88", "\xEF\xBC\x89", "\xE3\x83\xBC",            // 「」（）ー
        };
        if (below(12) == 0) {
            uint32_t length = 1 + below(below(3) == 0 ? 160 : 30);
            std::string run;
            for (uint32_t i = 0; i < length; ++i) {
                uint32_t pick = below(100);
                run += pick < 60 ? Cjk[below(6)] : pick < 92 ? Cjk[below(15)] : Letters[below(m_letters)];
            }
            return run;
        }
        uint32_t kind = below(40);
        uint32_t length = kind == 0 ? 40 + below(120) : 1 + below(12);
        std::string word;
        for (uint32_t i = 0; i < length; ++i) {
            uint32_t pick = below(100);
            word += pick < 85 ? Letters[below(8)] : Letters[below(m_letters)];
        }
        return word;
    }

    // One logical line: empty, short, a paragraph of many rows, or a long paragraph; sometimes
    // with leading spaces or runs of spaces. The paragraphs are shorter in the slow builds.
    std::string line()
    {
        static const uint32_t many = static_cast<uint32_t>(scaled(120, 30));
        static const uint32_t longLeast = static_cast<uint32_t>(scaled(300, 60));
        static const uint32_t longMore = static_cast<uint32_t>(scaled(400, 80));
        uint32_t kind = below(10);
        uint32_t words = kind == 0 ? 0 : kind < 4 ? below(8) : kind < 9 ? 10 + below(many) : longLeast + below(longMore);
        std::string line = below(6) == 0 ? std::string(1 + below(3), ' ') : "";
        for (uint32_t i = 0; i < words; ++i) {
            if (i > 0)
                line += below(15) == 0 ? "  " : " ";
            line += word();
        }
        if (below(8) == 0)
            line += " ";
        return line;
    }

private:
    uint32_t m_state;
    uint32_t m_letters;
};

struct Layout {
    const char* font;
    int size;
    int rotate;
};

const Layout Layouts[] = {
    { "Vera.ttf", 10, 0 }, { "Vera.ttf", 10, 90 }, { "Vera.ttf", 7, 0 },
    { "arial.ttf", 12, 0 }, { "arial.ttf", 20, 90 },
    { "DejaVu.ttf", 11, 0 }, { "DejaVu.ttf", 16, 90 },
    { "cjk.ttc", 12, 0 }, { "cjk.ttc", 15, 90 },
};

std::string describe(const Layout& layout)
{
    return std::string(layout.font) + " " + std::to_string(layout.size) + " Rotate " + std::to_string(layout.rotate);
}

std::string describe(const TextPos& pos) { return "(" + std::to_string(pos.line) + ", " + std::to_string(pos.offset) + ")"; }

class WrappingDifferentialTest : public ::testing::Test {
public:
    void SetUp() override
    {
        symlink(DejaVuFontPath, (workspace.path() + "/DejaVu.ttf").c_str());
        // The CJK font under a name of its own, so that it is no font that lends letters.
        symlink(CjkFontPath, (workspace.path() + "/cjk.ttc").c_str());
        workspace.loadConfig(shippedConfig());
    }

    void useLayout(const Layout& layout)
    {
        display.MainFont = layout.font;
        display.MainFontSize = layout.size;
        display.Rotate = layout.rotate;
        display.refreshResources();
    }

    TempWorkspace workspace;
};

// Empty when both lists of pieces are the same; otherwise where they first differ.
std::string difference(const std::vector<std::string>& pieces, const std::vector<std::string>& expected)
{
    for (size_t i = 0; i < std::max(pieces.size(), expected.size()); ++i) {
        if (i >= pieces.size())
            return "piece " + std::to_string(i) + " is missing: \"" + expected[i] + "\"";
        if (i >= expected.size())
            return "piece " + std::to_string(i) + " is too many: \"" + pieces[i] + "\"";
        if (pieces[i] != expected[i])
            return "piece " + std::to_string(i) + " of " + std::to_string(expected.size()) + " is \"" + pieces[i]
                + "\" instead of \"" + expected[i] + "\"";
    }
    return "";
}

std::vector<std::string> piecesOf(const std::string& line, const std::vector<Piece>& pieces)
{
    std::vector<std::string> texts;
    for (const Piece& piece : pieces)
        texts.push_back(line.substr(piece.start, piece.length));
    return texts;
}

// Every offset worth asking about: the breaks of the whole line's wrapping and of the wrapping
// of its prefixes, the bytes around them, and random ones.
std::vector<size_t> offsetsToTry(const std::string& line, Generator& random)
{
    std::vector<size_t> offsets { 0, line.size() };
    std::vector<size_t> breaks;
    size_t at = 0;
    for (const std::string& piece : reference::wrapLine(line)) {
        at += piece.size() + 1;
        breaks.push_back(at);
    }
    for (int i = 0; i < 12 && !breaks.empty(); ++i) {
        size_t at = breaks[random.below(static_cast<uint32_t>(breaks.size()))];
        for (size_t near : { at - 1, at, at + 1 })
            if (near <= line.size())
                offsets.push_back(near);
    }
    for (int i = 0; i < 15 && !line.empty(); ++i)
        offsets.push_back(random.below(static_cast<uint32_t>(line.size() + 1)));
    // The ends of a few short prefixes, where the prefix's own wrapping departs from the line's.
    for (int i = 0; i < 10 && line.size() > 1; ++i)
        offsets.push_back(line.size() - 1 - random.below(static_cast<uint32_t>(std::min<size_t>(line.size() - 1, 400))));
    return offsets;
}

TEST_F(WrappingDifferentialTest, WrapLineGivesThePlainPieces)
{
    for (const Layout& layout : Layouts) {
        SCOPED_TRACE(describe(layout));
        useLayout(layout);
        Generator random(1);
        for (int i = 0; i < scaled(60, 12); ++i) {
            std::string line = random.line();
            SCOPED_TRACE("line " + std::to_string(i) + ": " + line.substr(0, 60));
            ASSERT_EQ(difference(wrapLine(line), reference::wrapLine(line)), "");
            // Parts of the line, as the page composition asks for them.
            size_t cut = line.empty() ? 0 : random.below(static_cast<uint32_t>(line.size()));
            ASSERT_EQ(difference(wrapLine(line.substr(cut)), reference::wrapLine(line.substr(cut))), "");
            ASSERT_EQ(difference(wrapLine(line.substr(0, cut)), reference::wrapLine(line.substr(0, cut))), "");
        }
    }
}

TEST_F(WrappingDifferentialTest, RememberedBreaksGiveThePlainPiecesOfEveryRestAndPrefix)
{
    for (const Layout& layout : Layouts) {
        SCOPED_TRACE(describe(layout));
        useLayout(layout);
        Generator random(2);
        std::vector<std::string> lines;
        for (int i = 0; i < scaled(14, 6); ++i)
            lines.push_back(random.line());
        document.lines = lines;
        ReadingFontMeasurer measurer(display);
        LineBreakCache cache;
        cache.validate(document.lines, measurer, display.logicalWidth - 4);
        for (int32_t index = 0; index < static_cast<int32_t>(lines.size()); ++index) {
            const std::string& line = lines[static_cast<size_t>(index)];
            std::vector<size_t> offsets = offsetsToTry(line, random);
            // Asked in a shuffled order, so the remembered breaks are reached from every side.
            for (size_t i = offsets.size(); i > 1; --i)
                std::swap(offsets[i - 1], offsets[random.below(static_cast<uint32_t>(i))]);
            for (size_t offset : offsets) {
                SCOPED_TRACE("line " + std::to_string(index) + " offset " + std::to_string(offset));
                std::vector<Piece> forward;
                LineBreakCache::Forward rest = cache.forward(index, line, offset);
                Piece piece;
                while (rest.next(piece))
                    forward.push_back(piece);
                ASSERT_EQ(difference(piecesOf(line, forward), reference::wrapLine(line.substr(offset))), "");
                LineBreakCache::Prefix prefix = cache.prefix(index, line, offset);
                std::vector<Piece> before;
                for (size_t i = 0; i < prefix.count(); ++i)
                    before.push_back(prefix[i]);
                ASSERT_EQ(difference(piecesOf(line, before), reference::wrapLine(line.substr(0, offset))), "");
            }
        }
    }
}

TEST_F(WrappingDifferentialTest, BreaksForgottenUnderATinyBoundAreMadeAgainExactlyAndTheBoundHolds)
{
    for (const Layout& layout : { Layouts[0], Layouts[4], Layouts[6] }) {
        SCOPED_TRACE(describe(layout));
        useLayout(layout);
        Generator random(5);
        std::vector<std::string> lines;
        for (int i = 0; i < scaled(14, 6); ++i)
            lines.push_back(random.line());
        document.lines = lines;
        constexpr size_t Bound = 4096;
        LineBreakCache cache;
        cache.setMostBytes(Bound);
        ReadingFontMeasurer measurer(display);
        cache.validate(document.lines, measurer, display.logicalWidth - 4);
        size_t largestLine = 0;
        for (const std::string& line : lines)
            largestLine = std::max(largestLine, line.size());
        // The lines are asked for in a random order, each from a few offsets, so that every line
        // is forgotten and made again many times, from its start and from the middle.
        for (int ask = 0; ask < scaled(300, 60); ++ask) {
            const int32_t index = static_cast<int32_t>(random.below(static_cast<uint32_t>(lines.size())));
            const std::string& line = lines[static_cast<size_t>(index)];
            const size_t offset = random.below(4) == 0 ? 0 : random.below(static_cast<uint32_t>(line.size() + 1));
            SCOPED_TRACE("ask " + std::to_string(ask) + ": line " + std::to_string(index) + " offset " + std::to_string(offset));
            std::vector<Piece> forward;
            LineBreakCache::Forward rest = cache.forward(index, line, offset);
            Piece piece;
            while (rest.next(piece))
                forward.push_back(piece);
            ASSERT_EQ(difference(piecesOf(line, forward), reference::wrapLine(line.substr(offset))), "");
            LineBreakCache::Prefix prefix = cache.prefix(index, line, offset);
            std::vector<Piece> before;
            for (size_t i = 0; i < prefix.count(); ++i)
                before.push_back(prefix[i]);
            ASSERT_EQ(difference(piecesOf(line, before), reference::wrapLine(line.substr(0, offset))), "");
            // Beyond the bound only the line at hand is kept: its pieces (at most one per two
            // bytes, in a vector that may have twice their room) and what is counted per line.
            ASSERT_LE(cache.bytes(), Bound + largestLine * sizeof(Piece) + 2048);
            unsigned budget = 64;
            cache.completeLine(static_cast<int32_t>(lines.size() - 1), lines.back(), budget);
        }
    }
}

// One drawing made by both the plain and the fast page composition from the same positions.
bool expectSameDrawing(bool forward, Shift shift, const TextPos& draw, const TextPos& anchor)
{
    document.drawPos = draw;
    document.anchorPos = anchor;
    bool expectedResult = forward ? reference::plainDrawPageForward(shift) : reference::plainDrawPageBackward(shift);
    std::vector<Uint32> expectedCanvas = canvasCopy();
    TextPos expectedDraw = document.drawPos;
    TextPos expectedAnchor = document.anchorPos;

    document.drawPos = draw;
    document.anchorPos = anchor;
    bool result = forward ? drawPageForward(shift) : drawPageBackward(shift);
    reference::coverProgressBar();
    EXPECT_EQ(result, expectedResult);
    EXPECT_EQ(document.drawPos, expectedDraw) << describe(document.drawPos) << " instead of " << describe(expectedDraw);
    EXPECT_EQ(document.anchorPos, expectedAnchor) << describe(document.anchorPos) << " instead of " << describe(expectedAnchor);
    EXPECT_TRUE(canvasCopy() == expectedCanvas) << "the pages differ";
    return result;
}

// The reader goes around in documents of random lines in every layout, with and without
// justification, working ahead for a random while between presses; every drawing is compared
// with the plain one.
void readAroundComparingWithThePlainPages(WrappingDifferentialTest& test);

TEST_F(WrappingDifferentialTest, PagesAreThePlainPagesWhereverTheReaderGoes)
{
    readAroundComparingWithThePlainPages(*this);
}

// Under a bound far too small for anything but the line at hand, every other line's breaks are
// forgotten at every turn and made again when needed: the pages stay the plain pages.
TEST_F(WrappingDifferentialTest, PagesStayThePlainPagesWhenTheRememberedBreaksAreForgottenAtEveryTurn)
{
    limitRowBreakMemory(1);
    readAroundComparingWithThePlainPages(*this);
    limitRowBreakMemory(0);
}

void readAroundComparingWithThePlainPages(WrappingDifferentialTest& test)
{
    for (const Layout& layout : Layouts) {
        for (int justify = 0; justify <= 1; ++justify) {
            SCOPED_TRACE(describe(layout) + " JustifyText " + std::to_string(justify));
            test.useLayout(layout);
            display.JustifyText = justify;
            display.ScrollBarPos = justify;
            Generator random(static_cast<uint32_t>(3 + justify), Generator::Letters::Drawable);
            std::vector<std::string> lines;
            for (int i = 0; i < scaled(12, 6); ++i)
                lines.push_back(random.line());
            document.lines = lines;
            const int32_t n = static_cast<int32_t>(lines.size());

            // The reading view's moves: each one starts from the page top or end just shown.
            TextPos top;
            TextPos end;
            document.drawPos = TextPos();
            document.anchorPos = TextPos();
            bool topIsAnchor = drawPageForward(Shift::No);
            // Between presses the view makes row breaks ahead for a while: none, a few moments or
            // until all are made. The pages must not depend on how far it got.
            Generator pauses(static_cast<uint32_t>(40 + justify));
            for (int step = 0; step < scaled(70, 20); ++step) {
                top = topIsAnchor ? document.anchorPos : document.drawPos;
                end = topIsAnchor ? document.drawPos : document.anchorPos;
                for (uint32_t moments = pauses.below(3) == 0 ? 0 : pauses.below(2) ? 1 + pauses.below(4) : 1000;
                     moments > 0 && prepareRowBreaks(top.line); --moments) {
                }
                TextPos from;
                bool forward = true;
                Shift shift = Shift::No;
                switch (random.below(8)) {
                case 0: from = end; break;                                  // PageDown
                case 1: from = top; forward = false; break;                 // PageUp
                case 2: from = top; shift = Shift::Yes; break;              // LineDown
                case 3: from = end; forward = false; shift = Shift::Yes; break; // LineUp
                case 4: from = TextPos(); forward = false; break;           // GoStart
                case 5: from = TextPos { n, 0 }; break;                     // GoEnd
                default: {
                    // A place as a stored reading place may hold it, anywhere in a line.
                    int32_t line = static_cast<int32_t>(random.below(static_cast<uint32_t>(n)));
                    from = TextPos { line, static_cast<int32_t>(random.below(static_cast<uint32_t>(lines[line].size() + 2))) };
                    forward = random.below(2) == 0;
                    shift = random.below(2) == 0 ? Shift::Yes : Shift::No;
                }
                }
                SCOPED_TRACE("step " + std::to_string(step) + (forward ? " forward from " : " backward from ")
                    + describe(from) + (shift == Shift::Yes ? " with shift" : ""));
                topIsAnchor = expectSameDrawing(forward, shift, from, from);
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

TEST_F(WrappingDifferentialTest, NewLinesAndNewLayoutsAreNeverDrawnWithOldBreaks)
{
    // Two documents of lines with the same lengths that differ inside, one after the other, then
    // the same document in another font size and another width.
    const std::string base = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho";
    std::string line;
    for (int i = 0; i < 20; ++i)
        line += base + " ";
    std::string other = line;
    for (size_t i = 0; i < other.size(); i += 37)
        if (other[i] != ' ')
            other[i] = 'W';
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round == 2) {
            display.MainFontSize = 13;
            display.refreshResources();
        }
        if (round == 3) {
            display.Rotate = 90;
            display.refreshResources();
        }
        document.lines = std::vector<std::string> { round % 2 ? other : line, "end" };
        for (int32_t offset : { 0, 400, 900, 1300, 1790 }) {
            expectSameDrawing(false, Shift::No, TextPos { 0, offset }, TextPos { 0, offset });
            expectSameDrawing(true, Shift::Yes, TextPos { 0, offset }, TextPos { 0, offset });
        }
        // Breaks made ahead for these lines and this layout are all there when the next round
        // changes them.
        while (prepareRowBreaks(0)) {
        }
        document.lines.clear();
    }
}

TEST_F(WrappingDifferentialTest, OnePassLoadingGivesThePlainLines)
{
    Generator random(9);
    const char* const Pieces[] = { "word", " ", "  lead", "\n", "\n\n", "\r\n", "\r\n\r\n", "\r", "\xEF\xBB\xBF",
        "\x91", "\x92", "\x93", "\x94", "\x97", "\x85", "\x1F", "\x96", "\xC3\xA9", "x" };
    const int texts = scaled(400, 80);
    for (int i = 0; i < texts; ++i) {
        // Later texts have long lines, so that typographic characters also fall in every place
        // of the blocks that plain text passes at once, and the last eight paragraphs and lines
        // larger than the loader builds in its scratch buffer.
        const bool longLines = i >= texts / 2;
        const bool huge = i >= texts - 8;
        const uint32_t keepLineBreak = i == texts - 1 ? 0 : huge ? 2000 : 10;
        std::string text;
        uint32_t parts = huge ? 40000 : random.below(longLines ? 400 : 60);
        for (uint32_t p = 0; p < parts; ++p) {
            const char* piece = Pieces[random.below(sizeof Pieces / sizeof Pieces[0])];
            if (longLines && std::strchr(piece, '\n') && (keepLineBreak == 0 || random.below(keepLineBreak) != 0))
                piece = "word ";
            text += piece;
        }
        SCOPED_TRACE(text.size() < 2000 ? text : "text " + std::to_string(i));
        for (bool convert : { false, true }) {
            std::vector<std::string> expected;
            reference::splitLines(convert, text, expected, "\n");
            std::vector<std::string> split;
            splitLines(convert, text, split, "\n");
            ASSERT_EQ(split, expected);
            reference::joinParagraphs(expected);
            std::vector<std::string> joined { "kept before" };
            splitAndJoinLines(convert, text, joined, "\n");
            expected.insert(expected.begin(), "kept before");
            ASSERT_EQ(joined, expected);
            std::vector<std::string> again = split;
            joinParagraphs(again);
            reference::joinParagraphs(split);
            ASSERT_EQ(again, split);
        }
    }
}

}
