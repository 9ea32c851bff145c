// The text clean-up: a fuzzed document cut into lines (with or without the typographic
// replacements, at line feeds or at a fuzzed set of delimiters) and joined into paragraphs, in
// two steps and in the single pass the loader uses.

#include "FuzzSupport.h"

#include "reading/TextCleanup.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace fuzz_support;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Choices choices(data, size);
    const uint8_t flags = choices.byte();
    const bool convertExtended = (flags & 1) != 0;
    std::string delimiters = "\n";
    if (flags & 2) {
        delimiters = choices.field();
        if (delimiters.empty())
            delimiters = "\n";
    }
    const std::string text = choices.rest();

    std::vector<std::string> lines;
    splitLines(convertExtended, text, lines, delimiters);
    if (lines.empty())
        abort();
    // The typographic replacements may bring in a delimiter of a fuzzed set; for documents the
    // set is the line feed, which no replacement gives.
    std::string unreplaced;
    for (char c : delimiters)
        if (!convertExtended || std::string("'\"-.").find(c) == std::string::npos)
            unreplaced += c;
    for (const std::string& line : lines) {
        if (!unreplaced.empty() && line.find_first_of(unreplaced) != std::string::npos)
            abort();
        if (convertExtended && line.find_first_of("\x91\x92\x93\x94\x97\x85\x1F") != std::string::npos)
            abort();
    }

    const size_t before = lines.size();
    joinParagraphs(lines);

    // Cutting and joining in one pass gives the same lines as the two steps one after the other.
    std::vector<std::string> joinedAtOnce;
    splitAndJoinLines(convertExtended, text, joinedAtOnce, delimiters);
    if (joinedAtOnce != lines)
        abort();
    // Each line gives at most two lines of the output (a paragraph it closes and itself), and
    // the last paragraph one more.
    if (lines.size() > 2 * before + 1)
        abort();
    return 0;
}
