#pragma once

// A single-byte code page (Windows-125x, ISO-8859-x, KOI8-R and the like) as a table of what
// each of its bytes is in UTF-8, made by asking iconv about every byte once: a text in such a code
// page is converted through the table, many times faster than through iconv.

#include "reading/Document.h"

#include <cstdint>
#include <iconv.h>
#include <string>
#include <string_view>

struct CodePage {
    // What each byte is in UTF-8, at the end of four bytes (a shorter character has zeros before
    // it), and how many bytes that is (0 for a byte the code page lacks).
    char ending[256][4];
    unsigned char length[256];
    // What a byte adds to the size of the converted text: its length, or for a byte the code page
    // lacks 2^40, which a sum over any text that fits in memory shows above its length.
    uint64_t measure[256];
    // Whether every ASCII byte stays as it is (not so in VISCII, for one).
    bool keepsAscii = true;
};

// Fills in the table through the converter from the code page to UTF-8. False when it is not a
// single-byte code page (a byte begins a longer character, or the converter holds a byte back to
// combine it with the next); the converter is left in its initial state either way.
bool makeCodePage(iconv_t toUtf8, CodePage& page);

// The same, for the encoding as iconv names it; false too when iconv does not know it.
bool makeCodePage(const std::string& encoding, CodePage& page);

// Converts the text (size bytes in a buffer from malloc) through the table, in its own buffer,
// which grows by what the text grows; false, with the text left as it is, when it holds a byte the
// code page does not have.
bool convertByCodePage(TextBuffer& text, size_t& size, const CodePage& page);
