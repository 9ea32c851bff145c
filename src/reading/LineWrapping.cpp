#include "reading/LineWrapping.h"

#include "shell/Globals.h"

#include <cstdio>

namespace {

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
        int width = display.textWidth(letter, display.mainFont);
        return width > 0 ? width : 1;
    }
};

int widthOf(const std::string& text) { return display.textWidth(text, display.mainFont); }

bool fits(const std::string& rest, size_t bytes, const WrapMeasures& measures)
{
    return widthOf(rest.substr(0, bytes)) <= measures.textWidth;
}

// When no space gives a break and the first minChars bytes are still too wide, the longest run of
// whole characters (at least the first one) that fits is the piece.
size_t fallbackBreak(const std::string& rest, size_t tooWide, const WrapMeasures& measures)
{
    size_t best = sequenceLength(rest, 0);
    size_t end = best;
    while (end < tooWide && end < rest.size()) {
        end += sequenceLength(rest, end);
        if (end > tooWide || !fits(rest, end, measures))
            break;
        best = end;
    }
    return best;
}

// Where the next piece of rest ends: the last space that leaves a piece which fits, searched
// backward from guess; without a space, minChars bytes (the break may fall inside a character).
size_t findBreak(const std::string& rest, const WrapMeasures& measures)
{
    size_t limit = rest.size();
    for (;;) {
        size_t space = std::string::npos;
        if (measures.guess < limit)
            space = rest.rfind(' ', measures.guess);
        else if (limit > 0)
            space = rest.rfind(' ', limit - 1);
        if (space == std::string::npos) {
            // Without a space the piece is minChars bytes, but never empty: a reading font whose
            // "W" is wider than the screen still shows text.
            size_t pos = measures.minChars > 0 ? measures.minChars : sequenceLength(rest, 0);
            if (pos > rest.size())
                pos = rest.size();
            if (fits(rest, pos, measures))
                return pos;
            // Searching again would find this same position for ever.
            return fallbackBreak(rest, pos, measures);
        }
        if (fits(rest, space, measures))
            return space;
        limit = space;
    }
}

}

unsigned countCharacters(const std::string& text)
{
    unsigned count = 0;
    for (size_t i = 0; i < text.size(); i += sequenceLength(text, i))
        ++count;
    return count;
}

std::string reverseCharacters(const std::string& word)
{
    std::string result;
    result.reserve(word.size());
    for (size_t i = 0; i < word.size();) {
        size_t length = sequenceLength(word, i);
        result.insert(0, word, i, length);
        i += length;
    }
    return result;
}

// Cuts a line into pieces that fit the text width. Short runs are decided by counting characters
// against the widths of "W" and "i"; only runs the counts cannot decide are measured. After each
// piece one byte is dropped: the space at which it was broken, or at a break without a space the
// next byte, so that the pieces, each followed by one byte, make the line again.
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
        rest.erase(0, pos + 1 < rest.size() ? pos + 1 : rest.size());
        n = countCharacters(rest);
        if (n == 0)
            return pieces;
        mayFitWhole = n <= measures.maxNarrow;
    }
}

std::string reorderRightToLeft(const std::string& piece)
{
    std::string result;
    std::string run;
    size_t start = 0;
    for (;;) {
        size_t space = piece.find(' ', start);
        std::string word = piece.substr(start, space == std::string::npos ? std::string::npos : space - start);
        int next = space == std::string::npos ? -1 : static_cast<int>(space + 1);
        std::fprintf(stderr, "%d,%d - %s\r\n", static_cast<int>(start), next, word.c_str());
        bool rightToLeftWord = !word.empty() && static_cast<unsigned char>(word[0]) >= 0x80;
        if (rightToLeftWord) {
            if (!run.empty()) {
                result = run + " " + result;
                run.clear();
            }
            result = reverseCharacters(word) + " " + result;
        } else if (run.empty()) {
            run = word;
        } else {
            run += " " + word;
        }
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    if (!run.empty())
        result = run + " " + result;
    return result;
}
