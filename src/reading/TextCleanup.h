#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Cuts a document's bytes into logical lines (a run of delimiters is one separator), removing
// byte-order marks and one trailing carriage return per line, and optionally replacing the
// Windows-1252 typographic characters. Appends to lines.
void splitLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters);

// Re-joins the hard-wrapped lines of an e-text into paragraphs, in place.
void joinParagraphs(std::vector<std::string>& lines);

// The same as splitLines followed by joinParagraphs, in one pass: the lines are joined as they
// are cut, so the unjoined lines are never all held at once. Appends to lines.
void splitAndJoinLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters);

// The same, calling halfway() once when the cut has passed the middle of the text (at once for an
// empty text), so that a caller can show how far the work has come.
void splitAndJoinLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters, const std::function<void()>& halfway);
