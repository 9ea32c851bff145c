// Line wrapping and page composition on fuzzed text with the real Vera font: a few layouts
// (font sizes from tiny to larger than the screen, the four rotations, justified and
// right-to-left rows, the bar on either side), a fuzzed starting position as a damaged place
// file could give it, and a fuzzed sequence of forward and backward drawings with and without
// shift, with moments of working ahead between them.
//
// Checked: the pieces of every wrapped line, each followed by the space its break consumed (if
// any), make the line again;
// the drawings end and leave both positions at or after the start of the document.

#include "FuzzSupport.h"
#include "LineSplitting.h"

#include "Wrapping.h"
#include "reading/PageComposition.h"
#include "reading/TextCleanup.h"
#include "shell/Globals.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace fuzz_support;
using testing_support::joinParagraphs;
using testing_support::splitLines;

namespace {

struct Layout {
    int fontSize;
    int rotate;
};

const Layout Layouts[] = {
    { 10, 0 }, { 10, 90 }, { 5, 180 }, { 38, 270 }, { 1, 0 }, { 200, 0 }, { 300, 90 }, { 24, 0 },
};

// Reopens the fonts only when the layout changes: opening them is the slow part.
void useLayout(const Layout& layout)
{
    static const Layout* current = nullptr;
    if (current == &layout)
        return;
    current = &layout;
    display.MainFontSize = layout.fontSize;
    display.Rotate = layout.rotate;
    display.refreshResources();
}

void checkWrap(const std::string& text)
{
    const std::vector<std::string> pieces = testing_support::wrapLine(text);
    size_t at = 0;
    for (const std::string& piece : pieces) {
        if (text.compare(at, piece.size(), piece) != 0)
            abort();
        // A break at a space consumes the space; any other break consumes nothing.
        at += piece.size();
        if (at >= text.size() || text[at] == ' ')
            ++at;
    }
    if (at < text.size())
        abort();
    if (pieces.empty() && !text.empty())
        abort();
}

void checkPositions()
{
    const TextPos& draw = document.drawPos;
    const TextPos& anchor = document.anchorPos;
    if (draw.line < 0 || draw.offset < 0 || anchor.line < 0 || anchor.offset < 0)
        abort();
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    enterWorkFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Choices choices(data, size);
    const uint8_t layoutChoice = choices.byte();
    const uint8_t flags = choices.byte();
    TextPos start;
    start.line = static_cast<int32_t>(choices.word());
    start.offset = static_cast<int32_t>(choices.word());
    const std::string moves = choices.field();
    const std::string text = choices.rest();

    useLayout(Layouts[layoutChoice % (sizeof Layouts / sizeof Layouts[0])]);
    display.JustifyText = (flags & 1) ? 1 : 0;
    display.rightToLeft = (flags & 2) ? 1 : 0;
    display.ScrollBarPos = (flags & 4) ? 1 : 0;

    std::vector<std::string> lines;
    splitLines((flags & 8) != 0, text, lines, "\n");
    if (flags & 16)
        joinParagraphs(lines);
    for (const std::string& line : lines)
        checkWrap(line);
    if (lines.empty())
        return 0;

    document.lines = lines;
    document.drawPos = start;
    document.anchorPos = start;
    bool topIsAnchor = true;
    // The reading view's way of moving: each step starts from the page top or end just shown.
    for (size_t i = 0; i < moves.size() && i < 16; ++i) {
        const uint8_t move = static_cast<uint8_t>(moves[i]);
        const TextPos top = topIsAnchor ? document.anchorPos : document.drawPos;
        const TextPos end = topIsAnchor ? document.drawPos : document.anchorPos;
        const Shift shift = (move & 1) ? Shift::Yes : Shift::No;
        // The view works ahead for a few moments while it waits for the next press.
        for (int moment = 0; moment < ((move >> 4) & 3) * 8 && prepareRowBreaks(top.line); ++moment) {
        }
        switch ((move >> 1) % 6) {
        case 0: document.drawPos = shift == Shift::Yes ? top : end; break;
        case 1: document.drawPos = shift == Shift::Yes ? end : top; break;
        case 2: document.drawPos = TextPos(); break;
        case 3: document.drawPos = TextPos { static_cast<int32_t>(document.lines.size()), 0 }; break;
        case 4: break; // Again from wherever the last drawing left drawPos.
        default: document.drawPos = start; break;
        }
        document.anchorPos = document.drawPos;
        topIsAnchor = (move & 0x80) ? drawPageBackward(shift) : drawPageForward(shift);
        checkPositions();
    }
    if (moves.empty()) {
        drawPageForward(Shift::No);
        checkPositions();
    }
    document.lines.clear();
    return 0;
}
