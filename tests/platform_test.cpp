// The ground floor every part of the program stands on: the two readings of UTF-8 side by side on
// malformed bytes, the one ".zip" test, and hexadecimal digits.

#include "platform/ArchivePath.h"
#include "platform/HexDigits.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drawing decodes well-formed characters and puts U+FFFD for each byte that begins none; rows are
// counted in sequences cut by their lead byte. Both must stay as they are on damaged text: the
// row breaks and the pixels of such a text depend on them.
TEST(Utf8, WellFormedCharactersAndLeadByteSequencesOnMalformedBytes)
{
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t decoded;      // decodeCharacter at the start
        size_t decodedLength;
        size_t sequence;       // sequenceLength at the start
        char32_t ofSequence;   // characterOfSequence of that sequence
    };
    const Case cases[] = {
        { "ASCII", "a", 'a', 1, 1, 'a' },
        { "two bytes", "\xC3\xA9", 0xE9, 2, 2, 0xE9 },
        { "three bytes", "\xE2\x82\xAC", 0x20AC, 3, 3, 0x20AC },
        { "four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4, 4, 0x1F600 },
        { "a continuation byte alone", "\x80z", 0xFFFD, 1, 1, 0xFFFD },
        { "an overlong two-byte form", "\xC0\xAF", 0xFFFD, 1, 2, 0xFFFD },
        { "an overlong three-byte form", "\xE0\x80\xAF", 0xFFFD, 1, 3, 0xFFFD },
        { "a surrogate", "\xED\xA0\x80", 0xFFFD, 1, 3, 0xFFFD },
        { "above U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1, 4, 0xFFFD },
        { "a lead byte cut short by the end", "\xE2\x82", 0xFFFD, 1, 2, 0xFFFD },
        { "a lead byte followed by ASCII", "\xE2z\x82", 0xFFFD, 1, 3, 0xFFFD },
        { "the old five-byte form", "\xF8\x88\x80\x80\x80!", 0xFFFD, 1, 5, 0xFFFD },
        { "the old six-byte form", "\xFC\x84\x80\x80\x80\x80!", 0xFFFD, 1, 6, 0xFFFD },
        { "0xFE", "\xFE\x80", 0xFFFD, 1, 1, 0xFFFD },
        { "0xFF", "\xFF", 0xFFFD, 1, 1, 0xFFFD },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t length = 0;
        EXPECT_EQ(decodeCharacter(c.bytes, 0, length), c.decoded);
        EXPECT_EQ(length, c.decodedLength);
        const size_t sequence = sequenceLength(c.bytes, 0, c.bytes.size());
        EXPECT_EQ(sequence, c.sequence);
        EXPECT_EQ(characterOfSequence(c.bytes, 0, sequence), c.ofSequence);
        EXPECT_EQ(isValidUtf8(c.bytes), c.decoded != 0xFFFD);
    }
    // Each decoded character is written back as it was read.
    for (const std::string text : { "a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF" }) {
        size_t length = 0;
        std::string written;
        appendUtf8(written, decodeCharacter(text, 0, length));
        EXPECT_EQ(written, text);
    }
}

TEST(ArchivePath, ZipIsFoundInAnyLetterCase)
{
    EXPECT_EQ(findZipExtension("books/Tales.ZiP/a.txt"), 11u);
    EXPECT_EQ(findZipExtension("books/tales.zi/a.txt"), std::string::npos);
    EXPECT_TRUE(endsWithZipExtension("tales.ZIP"));
    EXPECT_TRUE(endsWithZipExtension(".zip"));
    EXPECT_FALSE(endsWithZipExtension("zip"));
    EXPECT_FALSE(endsWithZipExtension("tales.zip/"));
    EXPECT_TRUE(containsZipExtension("a.zipper"));
}

TEST(HexDigits, ReadUpToTheFirstCharacterThatIsNoDigit)
{
    struct Case {
        const char* text;
        size_t offset;
        size_t count;
        int value;
    };
    const Case cases[] = {
        { "FF8000", 0, 2, 255 }, { "FF8000", 2, 2, 128 }, { "ff8000", 4, 2, 0 }, { "aB", 0, 2, 171 },
        { "9g", 0, 2, 9 },       { "g9", 0, 2, 0 },       { "F", 0, 2, 15 },     { "FF", 2, 2, 0 },
        { "12345", 0, 4, 0x1234 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(readHexDigits(c.text, c.offset, c.count), c.value) << c.text << " at " << c.offset;
}

}
