/*
 * Gives tests of row breaking plain results to compare with. wrapLine() runs the program's own
 * PieceCursor over a line, while the character helpers and TabledMeasurer all step through text
 * with sequenceLength(), so they agree on what one character is, even in broken UTF-8.
 */
#include "Wrapping.h"

#include "reading/LineBreaks.h"
#include "platform/Utf8.h"

namespace testing_support {

std::vector<std::string> wrapLine(const std::string& text, TextMeasurer& measurer, int textWidth)
{
    const WrapMeasures measures = WrapMeasures::of(measurer, textWidth);
    std::vector<std::string> pieces;
    PieceCursor cursor(text, 0, text.size(), measurer, measures, PieceCursor::Start::Fresh);
    Piece piece;
    // The cursor yields positions into text, and each piece is copied out, so the rows outlive it.
    while (cursor.next(piece))
        pieces.emplace_back(text, piece.start, piece.length);
    return pieces;
}

unsigned countCharacters(const std::string& text)
{
    unsigned count = 0;
    for (size_t i = 0; i < text.size(); i += sequenceLength(text, i, text.size()))
        ++count;
    return count;
}

std::string reverseCharacters(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = sequenceLength(text, i, text.size());
        // Inserting each whole sequence at the front reverses the order of characters but keeps
        // the bytes inside each one in order.
        result.insert(0, text, i, length);
        i += length;
    }
    return result;
}

int TabledMeasurer::characterWidth(std::string_view character) const
{
    auto found = m_widths.find(std::string(character));
    return found == m_widths.end() ? 1 : found->second;
}

int TabledMeasurer::width(std::string_view text)
{
    // Only calls from outside are counted; spaceWidths() goes straight to sum() and leaves the
    // count alone.
    ++m_widthCalls;
    return sum(text);
}

int TabledMeasurer::sum(std::string_view text) const
{
    int total = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = sequenceLength(text, i, text.size());
        total += characterWidth(text.substr(i, length));
        i += length;
    }
    return total;
}

// The result refers to m_spaces and is overwritten by the next call. With the default widths "a b
// c" gives width 1 at offset 1 and width 3 at offset 3.
const std::vector<SpaceWidth>& TabledMeasurer::spaceWidths(std::string_view text)
{
    // Every space byte, also one that a broken sequence ran over, with the width of the text cut
    // right before it.
    m_spaces.clear();
    for (size_t at = 0; at < text.size(); ++at)
        if (text[at] == ' ')
            m_spaces.push_back(SpaceWidth { at, sum(text.substr(0, at)) });
    return m_spaces;
}

}
