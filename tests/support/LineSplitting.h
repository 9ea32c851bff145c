#pragma once

// The cut of a text into lines as the tests see it: the program's one-pass cut (makeLines) with
// its lines copied out into strings, and a separate joining of hard-wrapped lines into paragraphs
// that the one pass is compared with.

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Cuts the text into logical lines at every byte of the delimiter set (a run of them is one
// separator), removing byte-order marks and one trailing carriage return per line, and optionally
// replacing the Windows-1252 typographic characters. Appends to lines.
void splitLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters);

// The same cut with the hard-wrapped lines joined into paragraphs, as the loader makes it when
// FixGutenburg is on. Appends to lines.
void splitAndJoinLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters);

// Re-joins the hard-wrapped lines of an e-text into paragraphs, in place, one line after the
// other: an empty line ends a paragraph and stays, an indented line starts a new one. The cut's
// joining in its one pass must give the same lines.
void joinParagraphs(std::vector<std::string>& lines);

}
