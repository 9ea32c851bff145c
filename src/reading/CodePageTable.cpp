#include "reading/CodePageTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

bool makeCodePage(iconv_t toUtf8, CodePage& page)
{
    page.keepsAscii = true;
    std::memset(page.text, 0, sizeof page.text);
    bool singleBytes = true;
    for (int value = 0; value < 256 && singleBytes; ++value) {
        iconv(toUtf8, nullptr, nullptr, nullptr, nullptr);
        char byte = static_cast<char>(value);
        char* in = &byte;
        size_t inLeft = 1;
        char out[16];
        char* outAt = out;
        size_t outLeft = sizeof out;
        page.convertible[value] = iconv(toUtf8, &in, &inLeft, &outAt, &outLeft) != static_cast<size_t>(-1);
        const size_t produced = sizeof out - outLeft;
        if (!page.convertible[value]) {
            page.length[value] = 0;
            singleBytes = errno == EILSEQ;
            continue;
        }
        singleBytes = produced > 0 && produced <= 4;
        page.length[value] = static_cast<unsigned char>(produced);
        std::memcpy(page.text[value], out, std::min<size_t>(produced, 4));
        if (value < 0x80 && (produced != 1 || out[0] != byte))
            page.keepsAscii = false;
    }
    iconv(toUtf8, nullptr, nullptr, nullptr, nullptr);
    return singleBytes;
}

bool makeCodePage(const std::string& encoding, CodePage& page)
{
    iconv_t toUtf8 = iconv_open("UTF-8", encoding.c_str());
    if (toUtf8 == reinterpret_cast<iconv_t>(-1))
        return false;
    const bool made = makeCodePage(toUtf8, page);
    iconv_close(toUtf8);
    return made;
}

// The text is first measured (and looked through for a byte the code page lacks), then moved to
// the end of its buffer, enlarged by what it grows, and converted from there to the buffer's
// start: each character is written at or before the bytes still to be read. Runs of ASCII, most
// of a Western text, are copied eight bytes at a time.
bool convertByCodePage(TextBuffer& text, size_t& size, const CodePage& page)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text.get());
    size_t converted = 0;
    for (size_t i = 0; i < size; ++i) {
        if (!page.convertible[at[i]])
            return false;
        converted += page.length[at[i]];
    }
    at = reinterpret_cast<const unsigned char*>(roomToGrow(text, size, converted - size));
    const unsigned char* const end = at + size;
    char* out = text.get();
    while (at < end) {
        uint64_t word;
        if (page.keepsAscii && end - at >= 8 && (std::memcpy(&word, at, 8), (word & 0x8080808080808080ull) == 0)) {
            std::memcpy(out, &word, 8);
            out += 8;
            at += 8;
            continue;
        }
        // Four bytes at once (a fixed size copies fastest) where they do not reach the bytes still
        // to be read, which is nearly everywhere: the text grows with every letter above ASCII.
        const unsigned char byte = *at++;
        if (reinterpret_cast<const char*>(at) - out >= 4)
            std::memcpy(out, page.text[byte], 4);
        else
            std::memcpy(out, page.text[byte], page.length[byte]);
        out += page.length[byte];
    }
    size = converted;
    return true;
}
