#pragma once

#include <string>
#include <vector>

// Cuts a document's bytes into logical lines (a run of delimiters is one separator), removing
// byte-order marks and one trailing carriage return per line, and optionally replacing the
// Windows-1252 typographic characters. Appends to lines.
void splitLines(bool convertExtended, const std::string& text, std::vector<std::string>& lines,
    const std::string& delimiters);

// Re-joins the hard-wrapped lines of an e-text into paragraphs, in place.
void joinParagraphs(std::vector<std::string>& lines);
