// The text clean-up: a fuzzed document cut into lines (with or without the typographic
// replacements, at line feeds or at a fuzzed set of delimiters) and joined into paragraphs, in
// two steps and in the single pass the loader uses; and, before it, the detection of the
// document's encoding and its conversion to UTF-8, and the lines made in the text's own buffer,
// as the loader makes them.

#include "CharacterWalk.h"
#include "FuzzSupport.h"
#include "IconvConversion.h"
#include "LineSplitting.h"

#include "reading/TextCleanup.h"
#include "reading/TextEncoding.h"
#include "platform/Utf8.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace fuzz_support;
using testing_support::convertWithIconv;
using testing_support::joinParagraphs;
using testing_support::splitAndJoinLines;
using testing_support::splitLines;

namespace {

// Detection and conversion: the validity check agrees with a walk by character; a converted text
// is valid UTF-8 and is what iconv makes of the whole text; valid UTF-8 is converted only as
// UTF-16 without a mark or from ISO-2022; and the lines the loader makes from the text in its own
// buffer (in place when it is valid UTF-8) are the lines of the one-pass cut.
void checkConversion(const std::string& text)
{
    const bool valid = isValidUtf8(text);
    if (valid != testing_support::validByWalking(text))
        abort();
    const Detection detection = detectEncoding(text);
    if (detection.validUtf8 && (!valid || !detection.encoding.empty()))
        abort();
    if (valid && !detection.validUtf8 && detection.encoding.compare(0, 6, "UTF-16") != 0
        && detection.encoding.compare(0, 8, "ISO-2022") != 0)
        abort();
    TextBuffer converted(static_cast<char*>(std::malloc(text.size() + 1)));
    std::memcpy(converted.get(), text.data(), text.size());
    size_t size = text.size();
    const bool didConvert = !detection.encoding.empty() && convertToUtf8(converted, size, detection.encoding);
    if (!didConvert && std::string_view(converted.get(), size) != text)
        abort();
    std::string_view lines = text;
    if (didConvert) {
        lines = std::string_view(converted.get(), size);
        std::string expected;
        if (!isValidUtf8(lines) || !convertWithIconv(text, "UTF-8", detection.encoding.c_str(), expected)
            || expected != lines)
            abort();
    } else if (!detection.encoding.empty()) {
        std::string expected;
        if (convertWithIconv(text, "UTF-8", detection.encoding.c_str(), expected))
            abort();
    }
    for (bool join : { false, true }) {
        std::vector<std::string> cut;
        if (join)
            splitAndJoinLines(true, lines, cut, "\n");
        else
            splitLines(true, lines, cut, "\n");
        TextBuffer buffer(static_cast<char*>(std::malloc(lines.size() + 1)));
        std::memcpy(buffer.get(), lines.data(), lines.size());
        DocumentLines made;
        makeLines(std::move(buffer), lines.size(), didConvert || detection.validUtf8, CleanUp { true, join }, made,
            [](size_t) {});
        if (made != cut)
            abort();
    }
}

// Whether ConvertExtended left nothing it replaces in the line: no table byte outside a UTF-8
// character and none of the six typographic characters. Bytes inside other characters stay.
bool fullyReplaced(const std::string& line)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(line.data());
    const unsigned char* const end = at + line.size();
    while (at < end) {
        const size_t length = utf8CharacterLength(at, end);
        if (length > 1) {
            if (length == 3 && at[0] == 0xE2 && at[1] == 0x80
                && (at[2] == 0x98 || at[2] == 0x99 || at[2] == 0x9C || at[2] == 0x9D || at[2] == 0x94 || at[2] == 0xA6))
                return false;
            at += length;
            continue;
        }
        if (std::string("\x91\x92\x93\x94\x97\x85\x1F").find(static_cast<char>(*at)) != std::string::npos)
            return false;
        ++at;
    }
    return true;
}

}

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
    if (flags & 4)
        checkConversion(text);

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
    const bool hasUnitSeparator = text.find('\x1F') != std::string::npos;
    for (const std::string& line : lines) {
        if (!unreplaced.empty() && line.find_first_of(unreplaced) != std::string::npos)
            abort();
        // Removing 0x1F, the table's last row, may join bytes into a typographic character
        // that the earlier rows no longer see.
        if (convertExtended && !hasUnitSeparator && !fullyReplaced(line))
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
