#include "reading/TextLineDrawing.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "settings/TextFields.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The words of a justified row: cut at every space, keeping empty words, except that a space at
// the very first byte stays at the start of the first word. A carriage return ending a word goes.
std::vector<std::string> justifiedWords(const std::string& text)
{
    std::vector<std::string> words;
    if (!text.empty() && text[0] == ' ') {
        words = splitFields(text.substr(1), " ");
        words[0].insert(0, 1, ' ');
    } else {
        words = splitFields(text, " ");
    }
    for (std::string& word : words)
        if (!word.empty() && word.back() == '\r')
            word.pop_back();
    return words;
}

// Spreads the free width of the row over the spaces of the piece: the first gaps take one pixel
// more until the rest is used up, so the last word ends at the right edge of the text. The row is
// already in display order: its words are drawn from left to right.
void drawJustified(const std::string& text, int spaces, int x, int y)
{
    std::vector<std::string> words = justifiedWords(text);
    std::vector<int> widths;
    widths.reserve(words.size());
    int used = 0;
    for (const std::string& word : words) {
        widths.push_back(display.shownWidth(word, display.mainFont));
        used += widths.back();
    }
    int free = display.logicalWidth - 4 - used;
    int gap = 0;
    int extra = free;
    if (spaces > 0) {
        gap = free / spaces;
        extra = free - gap * spaces;
    }
    if (extra <= 0)
        extra = 999;
    else
        gap += 1;
    for (size_t i = 0; i < words.size(); ++i) {
        display.drawShown(x, y, words[i], display.mainFont);
        extra -= 1;
        x += widths[i] + gap;
        if (extra == 0)
            gap -= 1;
    }
}

}

TextDirection paragraphDirection(std::string_view line)
{
    return display.rightToLeft == 1 ? TextDirection::RightToLeft : firstStrongDirection(line);
}

// A diagnostic line per space-separated word of the row, on the error stream: where the word
// starts, where the next one starts (-1 after the last), and the word.
std::string reorderRightToLeft(const std::string& piece)
{
    size_t start = 0;
    for (;;) {
        size_t space = piece.find(' ', start);
        std::string word = piece.substr(start, space == std::string::npos ? std::string::npos : space - start);
        int next = space == std::string::npos ? -1 : static_cast<int>(space + 1);
        std::fprintf(stderr, "%d,%d - %s\r\n", static_cast<int>(start), next, word.c_str());
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    std::string shown;
    display.displayOrder(piece, TextDirection::RightToLeft, shown);
    return shown;
}

void drawTextLine(const std::string& piece, int x, int y, Justify justify)
{
    drawTextLine(piece, x, y, justify, paragraphDirection(piece));
}

void drawTextLine(const std::string& piece, int x, int y, Justify justify, TextDirection paragraph)
{
    const int spaces = static_cast<int>(std::count(piece.begin(), piece.end(), ' '));
    const bool rightToLeft = paragraph == TextDirection::RightToLeft;
    std::string text;
    if (rightToLeft)
        text = reorderRightToLeft(piece);
    else if (display.textNeeds(piece, display.mainFont) & TextMeasures::Reordering)
        display.displayOrder(piece, TextDirection::LeftToRight, text);
    else
        text = piece;
    if (justify == Justify::Yes) {
        drawJustified(text, spaces, x, y);
        return;
    }
    // Right to left, the row ends one space's width before the right margin.
    if (rightToLeft)
        x = display.logicalWidth - display.shownWidth(text + " ", display.mainFont) - x;
    display.drawShown(x, y, text, display.mainFont);
}
