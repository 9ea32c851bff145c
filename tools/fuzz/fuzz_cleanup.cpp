// The text clean-up: a fuzzed document cut into lines (with or without the typographic
// replacements, at line feeds or at a fuzzed set of delimiters) and joined into paragraphs, in
// two steps and in the single pass the loader uses; and, before it, the detection of the
// document's encoding and its conversion to UTF-8, as the loader makes them.

#include "CharacterWalk.h"
#include "FuzzSupport.h"
#include "IconvConversion.h"

#include "reading/TextCleanup.h"
#include "reading/TextEncoding.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace fuzz_support;
using testing_support::convertWithIconv;

namespace {

// Detection and conversion: the validity check agrees with a walk by character; a converted text
// is valid UTF-8 and is what iconv makes of the whole text; valid UTF-8 is never converted;
// leaving the typographic bytes to the clean-up gives the same lines as converting them first;
// the clean-up told that the text is valid UTF-8 (as the loader tells it when the encoding step
// says so) gives the lines it gives when not told; and a text in a single-byte code page cut as it
// is converted gives the lines of its conversion.
void checkConversion(const std::string& text)
{
    ConvertedText converted;
    const Decoding decoding = decodeToUtf8(text, converted, TypographicBytes::Convert);
    const bool didConvert = decoding == Decoding::Converted;
    if ((decoding == Decoding::AlreadyUtf8) != isValidUtf8(text) || isValidUtf8(text) != testing_support::validByWalking(text))
        abort();
    const std::string encoding = detectedEncoding(text);
    if (didConvert) {
        if (!isValidUtf8(converted.view()) || encoding.empty())
            abort();
        std::string expected;
        if (!convertWithIconv(text, "UTF-8", encoding.c_str(), expected) || expected != converted.view())
            abort();
    } else if (!encoding.empty()) {
        std::string expected;
        if (convertWithIconv(text, "UTF-8", encoding.c_str(), expected))
            abort();
    }
    if (isValidUtf8(text) && didConvert)
        abort();

    ConvertedText left;
    const bool leftConverted = convertToUtf8(text, left, TypographicBytes::LeftToCleanUp);
    std::vector<std::string> viaConversion;
    std::vector<std::string> viaCleanUp;
    splitAndJoinLines(true, didConvert ? converted.view() : std::string_view(text), viaConversion, "\n");
    splitAndJoinLines(true, leftConverted ? left.view() : std::string_view(text), viaCleanUp, "\n");
    if (viaConversion != viaCleanUp)
        abort();
    // A text in a single-byte code page, cut as it is converted, gives the lines of its conversion;
    // a byte the code page does not have leaves it to be taken as it was read.
    std::unique_ptr<CodePage> page(new CodePage);
    ConvertedText unused;
    if (decodeToUtf8(text, unused, TypographicBytes::Convert, page.get()) == Decoding::ByCodePage) {
        for (bool convertExtended : { false, true }) {
            std::vector<std::string> fused;
            std::vector<std::string> afterConversion;
            const bool cut
                = splitAndJoinLines(convertExtended, text, fused, "\n", [] {}, Utf8Validity::Unknown, page.get());
            if (cut != didConvert)
                abort();
            if (cut) {
                splitAndJoinLines(convertExtended, converted.view(), afterConversion, "\n");
                if (fused != afterConversion)
                    abort();
            } else if (!fused.empty()) {
                abort();
            }
        }
    }
    if (decoding != Decoding::KeptAsRead) {
        std::vector<std::string> toldValid;
        splitAndJoinLines(true, didConvert ? converted.view() : std::string_view(text), toldValid, "\n", [] {},
            Utf8Validity::Valid);
        std::vector<std::string> cutAsValid;
        splitLines(true, didConvert ? converted.view() : std::string_view(text), cutAsValid, "\n", Utf8Validity::Valid);
        std::vector<std::string> cutUntold;
        splitLines(true, didConvert ? converted.view() : std::string_view(text), cutUntold, "\n");
        if (toldValid != viaConversion || cutAsValid != cutUntold)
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
