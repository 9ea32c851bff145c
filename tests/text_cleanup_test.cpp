// Cutting a document's bytes into logical lines and re-joining hard-wrapped e-text paragraphs.

#include "IconvConversion.h"
#include "LineSplitting.h"

#include "reading/TextCleanup.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's own count of the bytes it has handed out (its runtime has it; not every
// compiler ships the header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

using Lines = std::vector<std::string>;

Lines split(const std::string& text, bool convertExtended = false)
{
    Lines lines;
    splitLines(convertExtended, text, lines, "\n");
    return lines;
}

TEST(SplitLines, CutsAtLineEndsAsTheReaderExpects)
{
    struct Case {
        const char* name;
        std::string text;
        Lines expected;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        { "plain lines", "one\ntwo\nthree", { "one", "two", "three" } },
        { "LF LF loses the empty line", "a\n\nb", { "a", "b" } },
        { "CR LF CR LF keeps the empty line", "a\r\n\r\nb", { "a", "", "b" } },
        { "a leading LF gives one empty first line", "\na", { "", "a" } },
        { "trailing LFs give no empty last line", "a\nb\n\n\n", { "a", "b" } },
        { "empty text gives one empty line", "", { "" } },
        { "only line feeds", "\n\n", { "" } },
        { "only one trailing CR is removed", "ab\r\r\ncd", { "ab\r", "cd" } },
        { "CR alone on the last line", "a\r", { "a" } },
        { "byte-order mark at the start", bom + "first\nsecond", { "first", "second" } },
        { "byte-order mark in the middle of the text", "first\n" + bom + "second\n" + bom, { "first", "second", "" } },
        { "a mark inside a line stays", "a" + bom + "b", { "a" + bom + "b" } },
        { "extended bytes stay when the conversion is off", "\x93Hi\x94 \x85", { "\x93Hi\x94 \x85" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split(c.text), c.expected);
    }
}

TEST(SplitLines, ReplacesTheTypographicCharactersWhenAsked)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        { "\x93Hi\x94", "\"Hi\"" },
        { "it\x92s \x91quoted\x92", "it's 'quoted'" },
        { "wait\x85", "wait..." }, // one byte becomes three: the line grows by two
        { "a\x97" "b", "a-b" },
        { "x\x1Fy\x1F", "xy" },
        { "\x96\x80\x81\x84", "\x96\x80\x81\x84" }, // other Windows-1252 bytes stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Lines lines = split(c.text, true);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.expected);
    }
    EXPECT_EQ(split("wait\x85", true)[0].size(), std::string("wait\x85").size() + 2);
}

TEST(SplitLines, ReplacesTheTypographicCharactersOfUtf8TextByCharacter)
{
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        { "the six characters in the order of the table", "\u2018a\u2019 \u201cb\u201d c\u2014d e\u2026",
            "'a' \"b\" c-d e..." },
        { "Cyrillic letters whose last byte is a table byte stay whole", "\u0451\u0445\u0453\u0454\u0457 \u0401",
            "\u0451\u0445\u0453\u0454\u0457 \u0401" },
        { "other characters of the same block stay", "\u2013 \u2011 \u2022 \u201e \u2030", "\u2013 \u2011 \u2022 \u201e \u2030" },
        { "a stray Windows-1252 byte in UTF-8 text is replaced", "\u0451\x93x\x94 \u2014 it\x92s\x85\x1F",
            "\u0451\"x\" - it's..." },
        { "a character cut off by the end of the line keeps its bytes", "a\xE2\x80", "a\xE2\x80" },
        { "a lead byte before a table byte does not make a character", "\xE2\x41\x93", "\xE2\x41\"" },
        { "an overlong form is not a character", "\xE0\x80\x97", "\xE0\x80-" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines = split(c.text, true);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.expected);
    }
}

// The table of typographic bytes applied as it always was: every byte of a row replaced
// everywhere in the line, row after row.
std::string replacedByTheByteTable(std::string line)
{
    const std::pair<char, std::string> rows[] = { { '\x91', "'" }, { '\x92', "'" }, { '\x93', "\"" },
        { '\x94', "\"" }, { '\x97', "-" }, { '\x85', "..." }, { '\x1F', "" } };
    for (const auto& row : rows)
        for (size_t at = line.find(row.first); at != std::string::npos; at = line.find(row.first, at + row.second.size()))
            line.replace(at, 1, row.second);
    return line;
}

// The replacements made one character at a time: a valid UTF-8 character is replaced when it is
// one of the six typographic characters and otherwise kept whole; any other byte goes through
// the byte table.
std::string replacedByCharacter(const std::string& line)
{
    std::string out;
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(line.data());
    const unsigned char* end = begin + line.size();
    for (const unsigned char* at = begin; at < end;) {
        size_t length = utf8CharacterLength(at, end);
        if (length > 1) {
            const std::string character(reinterpret_cast<const char*>(at), length);
            const std::pair<const char*, const char*> typographic[] = { { "\u2018", "'" }, { "\u2019", "'" },
                { "\u201c", "\"" }, { "\u201d", "\"" }, { "\u2014", "-" }, { "\u2026", "..." } };
            std::string replaced = character;
            for (const auto& pair : typographic)
                if (character == pair.first)
                    replaced = pair.second;
            out += replaced;
            at += length;
        } else {
            out += replacedByTheByteTable(std::string(1, static_cast<char>(*at)));
            ++at;
        }
    }
    return out;
}

// Texts made of random pieces, so that characters and stray bytes fall on every position of the
// sixteen-byte blocks the clean-up looks at.
std::string randomText(uint32_t& state, const std::vector<std::string>& pieces, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        text += pieces[(state >> 8) % pieces.size()];
    }
    return text;
}

// The lines as the loader makes them: in the buffer the text was read into, told whether it is
// valid UTF-8 (then the clean-up works in that buffer; otherwise, with ConvertExtended on and a
// byte 0x85 in the text, in a new one).
Lines loaded(const std::string& text, CleanUp how, bool validUtf8)
{
    TextBuffer buffer(static_cast<char*>(std::malloc(text.size() + 1)));
    std::memcpy(buffer.get(), text.data(), text.size());
    DocumentLines lines;
    makeLines(std::move(buffer), text.size(), validUtf8, how, lines, [](size_t) {});
    return lines;
}

// The lines of the text cut and joined in one pass, also as the loader makes them, in place for a
// text that is valid UTF-8: the result must not change.
Lines splitAndJoined(const std::string& text, bool convertExtended)
{
    Lines joined;
    splitAndJoinLines(convertExtended, text, joined, "\n");
    EXPECT_TRUE(loaded(text, CleanUp { convertExtended, true }, isValidUtf8(text)) == joined)
        << "the loader's lines differ";
    return joined;
}

TEST(SplitLines, ConvertExtendedKeepsTheByteTableForWindows1252TextAndNeverCutsACharacter)
{
    const std::vector<std::string> windows1252 { "a", "b", " ", "  ", "\n", "\r\n", "\x91", "\x92", "\x93", "\x94",
        "\x97", "\x85", "\x1F", "\x96", "\x80", "word", "longer words here" };
    const std::vector<std::string> mixed { "a", " ", "\n", "\u0451", "\u0445", "\u2014", "\u2026", "\u201c", "\u2019",
        "\u4e2d", "\U0001F600", "\x91", "\x93", "\x85", "\x1F", "\xE2", "\xE2\x80", "\xD1", "\xF0\x9F", "\xC0\x80",
        "plain text" };
    const std::vector<std::string> utf8 { "a", " ", "\n", "\r\n", "\u0451", "\u0445", "\u0457", "\u2014", "\u2026",
        "\u201c", "\u201d", "\u2018", "\u2019", "\u2013", "\u20ac", "\u4e2d", "\U0001F600", "\x1F", "\xEF\xBB\xBF",
        "plain text" };
    const std::vector<std::string>* pieceSets[] = { &windows1252, &mixed, &utf8 };
    uint32_t state = 7;
    for (int round = 0; round < 600; ++round) {
        const std::vector<std::string>& pieces = *pieceSets[round % 3];
        const bool onlyWindows1252 = &pieces == &windows1252;
        const std::string text = randomText(state, pieces, 1 + round % 97);
        SCOPED_TRACE(testing::PrintToString(text));
        Lines raw = split(text, false);
        Lines expected;
        for (const std::string& line : raw)
            expected.push_back(onlyWindows1252 ? replacedByTheByteTable(line) : replacedByCharacter(line));
        EXPECT_EQ(split(text, true), expected);
        EXPECT_EQ(loaded(text, CleanUp { true, false }, isValidUtf8(text)), expected);
        Lines joinedExpected = expected;
        joinParagraphs(joinedExpected);
        Lines joined = splitAndJoined(text, true);
        EXPECT_EQ(joined, joinedExpected);
        if (isValidUtf8(text)) {
            for (const std::string& line : joined)
                EXPECT_TRUE(isValidUtf8(line));
        }
    }
}

TEST(SplitAndJoinLines, ParagraphsOfHundredsOfKilobytesComeOutAsSmallOnesDo)
{
    // No piece starts a line with a space or leaves a line blank, so each text is one paragraph
    // far larger than what is joined in the scratch buffer: the rest of such a paragraph is
    // counted first and then written into the line made at its final size.
    const std::vector<std::string> mixed { "word", "x", "\n", "word\r\n", "\x91", "\x93", "\x97", "\x85", "a\x1F",
        "\u2014", "\u2026", "\u201d", "\u0451", "\xE2\x80", "\xD1", "\xEF\xBB\xBFword", "longer words here" };
    const std::vector<std::string> utf8 { "word", "x", "\n", "word\r\n", "a\x1F", "\u2014", "\u2026", "\u201d",
        "\u0451", "\u0445", "\u4e2d", "\xEF\xBB\xBFword", "longer words here" };
    uint32_t state = 11;
    for (int round = 0; round < 6; ++round) {
        const bool convertExtended = round % 2 == 1;
        const std::string text = randomText(state, round < 4 ? mixed : utf8, 40000 + 9000 * static_cast<size_t>(round));
        SCOPED_TRACE(round);
        Lines expected;
        for (const std::string& line : split(text, false))
            expected.push_back(convertExtended ? replacedByCharacter(line) : line);
        joinParagraphs(expected);
        const Lines joined = splitAndJoined(text, convertExtended);
        ASSERT_EQ(expected.size(), 1u);
        ASSERT_EQ(joined.size(), expected.size());
        for (size_t i = 0; i < joined.size(); ++i)
            EXPECT_TRUE(joined[i] == expected[i]) << "line " << i << " of " << joined.size() << ", "
                                                  << joined[i].size() << " bytes, expected " << expected[i].size();
    }
}

TEST(MakeLines, SaysWhenItHasPassedTheMiddleOfTheText)
{
    // A hundred paragraphs of the same size, each an indented line and a second line.
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += " Paragraph " + std::to_string(1000 + i) + " begins\nand ends here\n";
    for (bool join : { false, true }) {
        SCOPED_TRACE(join ? "joined" : "not joined");
        TextBuffer buffer(static_cast<char*>(std::malloc(text.size())));
        std::memcpy(buffer.get(), text.data(), text.size());
        DocumentLines lines;
        int calls = 0;
        size_t linesAtHalf = 0;
        makeLines(std::move(buffer), text.size(), true, CleanUp { false, join }, lines, [&](size_t made) {
            ++calls;
            linesAtHalf = made;
        });
        EXPECT_EQ(calls, 1);
        if (join) {
            // The first indented line closes an empty paragraph: an empty line, then the hundred;
            // the first fifty lie in the first half, and the line after them passes the middle.
            EXPECT_EQ(lines.size(), 101u);
            EXPECT_EQ(linesAtHalf, 1u + 51u);
        } else {
            EXPECT_EQ(lines.size(), 200u);
            EXPECT_EQ(linesAtHalf, 101u);
        }
    }

    int calls = 0;
    DocumentLines empty;
    makeLines(TextBuffer(static_cast<char*>(std::malloc(1))), 0, true, CleanUp { false, true }, empty,
        [&](size_t) { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(empty, Lines { "" });
}

// The bytes the allocator has handed out and not had back (under AddressSanitizer, its own count).
size_t allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

TEST(MakeLines, ALineCostsFourBytesBesideItsOwn)
{
    // 200,000 short lines, as a hard-wrapped e-text has, each ended by CR LF and some by a blank
    // line; with and without the paragraphs joined (whose table is first made for twice the lines).
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "line " + std::to_string(i) + (i % 7 == 0 ? "\r\n\r\n" : "\r\n");
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (bool join : { false, true }) {
        SCOPED_TRACE(join ? "joined" : "not joined");
        DocumentLines lines;
        const size_t before = allocatedBytes();
        TextBuffer buffer(static_cast<char*>(std::malloc(text.size())));
        std::memcpy(buffer.get(), text.data(), text.size());
        makeLines(std::move(buffer), text.size(), true, CleanUp { false, join }, lines, [](size_t) {});
        const size_t cost = allocatedBytes() - before;
        ASSERT_EQ(lines.size(), join ? 57145u : 228572u);
        // The lines' bytes and four for each line's start, and no more than each of the two blocks
        // rounded up to whole pages.
        EXPECT_GE(cost, lines.textBytes() + lines.size() * sizeof(uint32_t));
        EXPECT_LE(cost, lines.textBytes() + lines.size() * sizeof(uint32_t) + 2 * page);
    }
}

TEST(SplitLines, AppendsToTheLinesAlreadyThere)
{
    Lines lines { "kept" };
    splitLines(false, "a\nb", lines, "\n");
    EXPECT_EQ(lines, (Lines { "kept", "a", "b" }));
}

TEST(SplitLines, TakesEveryByteOfTheDelimiterSetAsASeparator)
{
    Lines lines;
    splitLines(false, "a,b;;c", lines, ",;");
    EXPECT_EQ(lines, (Lines { "a", "b", "c" }));
}

TEST(JoinParagraphs, JoinsHardWrappedLines)
{
    struct Case {
        const char* name;
        Lines input;
        Lines expected;
    };
    const Case cases[] = {
        { "lines up to an empty line form a paragraph", { "Once upon", "a time", "", "The end" },
            { "Once upon a time", "", "The end" } },
        { "an indented line after an empty line gives a second empty line", { "", " Indented", "text" },
            { "", "", " Indented text" } },
        { "an indented line closes the paragraph before it", { "one", "two", " three", "four" },
            { "one two", " three four" } },
        { "without empty lines everything up to the next indent is one paragraph", { "a", "b", "c" },
            { "a b c" } },
        { "empty input stays empty", {}, {} },
        { "runs of empty lines stay", { "a", "", "", "b" }, { "a", "", "", "b" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines = c.input;
        joinParagraphs(lines);
        EXPECT_EQ(lines, c.expected);
    }
}

}
