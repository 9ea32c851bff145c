// Cutting a document's bytes into logical lines and re-joining hard-wrapped e-text paragraphs.

#include "reading/TextCleanup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
