#pragma once

// The cut of a document's text into lines and their clean-up: line ends, byte-order marks and
// carriage returns removed, the Windows-1252 typographic characters replaced when ConvertExtended
// is on, and the hard-wrapped lines of an e-text joined into paragraphs when FixGutenburg is on.

#include "reading/Document.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct CleanUp {
    bool convertExtended = false;
    bool joinParagraphs = false;
};

// Cuts a document's text, held in a buffer from malloc, into the lines (replacing what they held),
// cleaned up as asked; the buffer becomes the lines' store. The clean-up works in the buffer
// itself, since it mostly removes bytes or replaces them by as many or fewer. In one case the text
// grows: ConvertExtended on a text that is not valid UTF-8 turns a lone byte 0x85 into three; the
// buffer is then enlarged by that much first. halfway() is called once when
// the cut has passed the middle of the text, with the number of lines made so far. A text of 4 GB or more, or memory that cannot be
// had, throws std::bad_alloc.
void makeLines(TextBuffer text, size_t size, bool validUtf8, CleanUp how, DocumentLines& lines,
    const std::function<void(size_t linesMade)>& halfway);

// Cuts the text into logical lines (a run of delimiters is one separator), removing byte-order
// marks and one trailing carriage return per line, and optionally replacing the Windows-1252
// typographic characters. Appends to lines.
void splitLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters);

// Re-joins the hard-wrapped lines of an e-text into paragraphs, in place.
void joinParagraphs(std::vector<std::string>& lines);

// The same as splitLines followed by joinParagraphs, in the one pass the loader makes. Appends
// to lines.
void splitAndJoinLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters);
