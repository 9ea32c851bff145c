#include "reading/LineWrapping.h"

#include "reading/LineBreaks.h"
#include "platform/Utf8.h"

#include <cstdio>

std::string reverseCharacters(const std::string& word)
{
    std::string result;
    result.reserve(word.size());
    for (size_t i = 0; i < word.size();) {
        size_t length = sequenceLength(word, i, word.size());
        result.insert(0, word, i, length);
        i += length;
    }
    return result;
}

// Cuts a line into pieces that fit the text width, with the measures of the reading font and
// the screen taken now.
std::vector<std::string> wrapLine(const std::string& text)
{
    const WrapMeasures measures = WrapMeasures::current();
    std::vector<std::string> pieces;
    PieceCursor cursor(text, 0, text.size(), measures, PieceCursor::Start::Fresh);
    Piece piece;
    while (cursor.next(piece))
        pieces.emplace_back(text, piece.start, piece.length);
    return pieces;
}
