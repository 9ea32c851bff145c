#include "reading/LineWrapping.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "settings/TextFields.h"

#include <algorithm>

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
// more until the rest is used up, so the last word ends at the right edge of the text.
void drawJustified(const std::string& text, int spaces, int x, int y)
{
    std::vector<std::string> words = justifiedWords(text);
    std::vector<int> widths;
    widths.reserve(words.size());
    int used = 0;
    for (const std::string& word : words) {
        widths.push_back(display.textWidth(word, display.mainFont));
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
        display.drawText(x, y, words[i], display.mainFont);
        extra -= 1;
        x += widths[i] + gap;
        if (extra == 0)
            gap -= 1;
    }
}

}

void drawTextLine(const std::string& piece, int x, int y, Justify justify)
{
    int spaces = static_cast<int>(std::count(piece.begin(), piece.end(), ' '));
    std::string text = display.rightToLeft == 1 ? reorderRightToLeft(piece) : piece;
    if (justify == Justify::Yes) {
        drawJustified(text, spaces, x, y);
        return;
    }
    if (display.rightToLeft == 1)
        x = display.logicalWidth - display.textWidth(text, display.mainFont) - x;
    display.drawText(x, y, text, display.mainFont);
}
