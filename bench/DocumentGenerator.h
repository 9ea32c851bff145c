#pragma once

#include <cstddef>
#include <string>

namespace bench {

// A Windows e-text of about the given size: CR LF line ends, lines hard-wrapped near 70
// characters, paragraphs separated by empty lines, some of them indented, chapter headings, and
// the Windows-1252 quotes, dashes and ellipses that the clean-up replaces. With the paragraphs
// re-joined it gives paragraphs of a few hundred to a few thousand bytes.
std::string makeEText(size_t bytes);

// The same e-text in Russian, in UTF-8, with the typographic characters in UTF-8.
std::string makeRussianEText(size_t bytes);

// The same e-text in Arabic, in UTF-8 (its chapter headings stay in English).
std::string makeArabicEText(size_t bytes);

// The same e-text in French, in UTF-8, with accented letters and the typographic characters in
// UTF-8.
std::string makeFrenchEText(size_t bytes);

// A Chinese novel of about the given size in UTF-8, laid out as Chinese e-texts are: chapter
// headings, and paragraphs of one line each that begin with two ideographic spaces, followed by
// an empty line (so that joining the lines of paragraphs keeps them apart); sentences of common characters with the Chinese comma, enumeration comma, colon, full
// stop, question and exclamation marks, and speech in corner brackets.
std::string makeChineseText(size_t bytes);

// A Chinese novel hard-wrapped as e-texts are, lines of 35 characters with CR LF and no empty line
// between paragraphs (which begin with two ideographic spaces): with the paragraphs re-joined it
// is one single logical line, with a space wherever two lines were joined.
std::string makeHardWrappedChineseText(size_t bytes);

// Lines of about the given size with no line end, made to be hard to cut into rows.
enum class AdversarialLine {
    English,               // words parted by spaces: the everyday case to compare with
    ChineseWithoutSpaces,  // breaks between characters only
    BeyondSixteenBits,     // characters of four bytes, drawn from the fonts that lend letters
    NestedEmbeddings,      // explicit embeddings opened one inside the other, then closed
    HebrewBetweenDigits,   // no space at all: only over-long runs cut where a row is full
    LongWords,             // words of hundreds to thousands of letters
};
constexpr int AdversarialLineKinds = 6;
extern const char* const AdversarialLineNames[AdversarialLineKinds];
std::string makeAdversarialLine(AdversarialLine kind, size_t bytes);

// A line-feed-only e-text of about the given size whose lines never begin with a space: with the
// paragraphs re-joined it is one single logical line.
std::string makeSingleParagraph(size_t bytes);

// A table of numbers of about the given size on one single line: groups of digits parted by single
// spaces, with no line feed and no letter at all, so that its paragraph has no strong letter.
std::string makeNumberLine(size_t bytes);

// Writes the text to the path; false on failure.
bool writeFile(const std::string& path, const std::string& text);

}
