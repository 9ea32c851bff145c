#include "reading/LineWrapping.h"

#include "reading/LineBreaks.h"
#include "reading/Utf8.h"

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
