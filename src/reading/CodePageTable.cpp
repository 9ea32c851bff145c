#include "reading/CodePageTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr uint64_t Missing = uint64_t(1) << 40;
constexpr uint64_t HighBits = 0x8080808080808080ull;

}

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
            page.measure[value] = Missing;
            singleBytes = errno == EILSEQ;
            continue;
        }
        singleBytes = produced > 0 && produced <= 4;
        page.length[value] = static_cast<unsigned char>(produced);
        page.measure[value] = produced;
        if (value < 0x80 && (produced != 1 || out[0] != byte))
            page.keepsAscii = false;
        std::memcpy(page.text[value], out, std::min<size_t>(produced, 4));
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
// start: each character is written at or before the bytes still to be read. The conversion
// copies sixteen bytes of ASCII at once (where the code page keeps ASCII), and takes the sixteen bytes one by one where one of them
// is above ASCII: a text of letters above ASCII between short runs of ASCII (French, Russian)
// then goes byte by byte without a branch that goes wrong every few bytes.
bool convertByCodePage(TextBuffer& text, size_t& size, const CodePage& page)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text.get());
    uint64_t measured = 0;
    for (size_t i = 0; i < size; ++i)
        measured += page.measure[at[i]];
    if (measured >= Missing)
        return false;
    const size_t converted = static_cast<size_t>(measured);
    at = reinterpret_cast<const unsigned char*>(roomToGrow(text, size, converted - size));
    const unsigned char* const end = at + size;
    char* out = text.get();
    while (at < end) {
        uint64_t words[2];
        if (page.keepsAscii && end - at >= 16 && (std::memcpy(words, at, 16), ((words[0] | words[1]) & HighBits) == 0)) {
            std::memcpy(out, words, 16);
            out += 16;
            at += 16;
            continue;
        }
        for (const unsigned char* const stop = at + std::min<ptrdiff_t>(16, end - at); at < stop;) {
            // Four bytes at once (a fixed size copies fastest) where they do not reach the bytes
            // still to be read, which is nearly everywhere: the text grows with every letter
            // above ASCII.
            const unsigned char byte = *at++;
            if (reinterpret_cast<const char*>(at) - out >= 4)
                std::memcpy(out, page.text[byte], 4);
            else
                std::memcpy(out, page.text[byte], page.length[byte]);
            out += page.length[byte];
        }
    }
    size = converted;
    return true;
}
