#pragma once

// The encoding of a document's bytes: whether they are UTF-8 (the text is drawn as UTF-8), and if
// not, which encoding they are in and their conversion to UTF-8.

#include "reading/Document.h"

#include <string>
#include <string_view>

// What the encoding step finds in a document's bytes: the encoding to convert them from, as iconv
// names it (empty when they are taken as they are), and whether they are valid UTF-8 as they are.
struct Detection {
    std::string encoding;
    bool validUtf8 = false;
};

// A UTF-16 byte-order mark (either order) means UTF-16, and a text whose even or whose odd bytes
// are mostly zero UTF-16 without a mark (big- or little-endian). Otherwise valid UTF-8 (and plain
// ASCII) stays as it is, but for 7-bit text with the escape sequences of ISO-2022 (ESC $, ESC (),
// which goes to the character-set detector; ASCII with only the Windows-1252 typographic bytes is
// Windows-1252; any other text goes to the detector, and what it names (ISO-8859-1 read as its
// superset Windows-1252) is converted. The text stays as it is when the detector cannot tell or
// answers UTF-8 (as it does for mostly UTF-8 text with a few damaged bytes) or ASCII.
Detection detectEncoding(std::string_view text);

// Converts the text (size bytes in a buffer from malloc) from the encoding to UTF-8: a single-byte
// code page through its table, in the text's own buffer; anything else through iconv, into a new
// buffer that replaces it. False, with the text left as it is, when iconv does not know the
// encoding (which also goes to the error stream: on the handheld its converters are modules that
// come with the program) or a byte cannot be converted. Memory that cannot be had throws
// std::bad_alloc.
bool convertToUtf8(TextBuffer& text, size_t& size, const std::string& encoding);
