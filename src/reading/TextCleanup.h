#pragma once

// The cut of a document's text into lines and their clean-up: line ends, byte-order marks and
// carriage returns removed, the Windows-1252 typographic characters replaced when ConvertExtended
// is on, and the hard-wrapped lines of an e-text joined into paragraphs when FixGutenburg is on.

#include "reading/Document.h"

#include <functional>
#include <string_view>

struct CleanUp {
    bool convertExtended = false;
    bool joinParagraphs = false;
    // Every byte of the set ends a line, and a run of them is one separator. A document's lines
    // end at line feeds.
    std::string_view delimiters = "\n";
};

// Cuts a document's text, held in a buffer from malloc, into the lines (replacing what they held),
// cleaned up as asked; the buffer becomes the lines' store. The clean-up works in the buffer
// itself, since it mostly removes bytes or replaces them by as many or fewer. In one case the text
// grows: ConvertExtended on a text that is not valid UTF-8 turns a lone byte 0x85 into three; the
// buffer is then enlarged by that much first. halfway() is called once when the cut has passed the
// middle of the text, with the number of lines made so far. A text of 4 GB or more, or memory that
// cannot be had, throws std::bad_alloc.
void makeLines(TextBuffer text, size_t size, bool validUtf8, CleanUp how, DocumentLines& lines,
    const std::function<void(size_t linesMade)>& halfway);
