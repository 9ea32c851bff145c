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
    std::memset(page.ending, 0, sizeof page.ending);
    bool singleBytes = true;
    for (int value = 0; value < 256 && singleBytes; ++value) {
        iconv(toUtf8, nullptr, nullptr, nullptr, nullptr);
        char byte = static_cast<char>(value);
        char* in = &byte;
        size_t inLeft = 1;
        char out[16];
        char* outAt = out;
        size_t outLeft = sizeof out;
        const bool convertible = iconv(toUtf8, &in, &inLeft, &outAt, &outLeft) != static_cast<size_t>(-1);
        const size_t produced = sizeof out - outLeft;
        if (!convertible) {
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
        std::memcpy(page.ending[value] + 4 - std::min<size_t>(produced, 4), out, std::min<size_t>(produced, 4));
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

// What the text becomes in UTF-8, in bytes: Missing or more when it holds a byte the code page
// lacks. The sum of the table over the text, in two sums so that neither waits for the other.
uint64_t measured(const unsigned char* at, size_t size, const CodePage& page)
{
    const unsigned char* const end = at + size;
    uint64_t sums[2] = { 0, 0 };
    for (; end - at >= 2; at += 2) {
        sums[0] += page.measure[at[0]];
        sums[1] += page.measure[at[1]];
    }
    if (at < end)
        sums[0] += page.measure[*at];
    return sums[0] + sums[1];
}

// The text is first measured (and looked through for a byte the code page lacks); its buffer is
// then enlarged by what it grows and the text converted from its last byte to its first, each
// character written at the end of what is still free: the bytes not yet read all lie before it,
// since what comes before them grows by zero or more. The conversion copies sixteen bytes of ASCII at
// once (where the code page keeps ASCII), and takes the sixteen bytes one by one where one of them is
// above ASCII: a text of letters above ASCII between short runs of ASCII (French, Russian) then goes
// byte by byte without a branch that goes wrong every few bytes.
bool convertByCodePage(TextBuffer& text, size_t& size, const CodePage& page)
{
    const uint64_t total = measured(reinterpret_cast<const unsigned char*>(text.get()), size, page);
    if (total >= Missing)
        return false;
    const size_t converted = static_cast<size_t>(total);
    if (converted > size)
        resize(text, converted);
    const unsigned char* const start = reinterpret_cast<const unsigned char*>(text.get());
    const unsigned char* at = start + size;
    char* out = text.get() + converted;
    while (at > start) {
        uint64_t words[2];
        if (page.keepsAscii && at - start >= 16
            && (std::memcpy(words, at - 16, 16), ((words[0] | words[1]) & HighBits) == 0)) {
            out -= 16;
            at -= 16;
            std::memcpy(out, words, 16);
            continue;
        }
        for (const unsigned char* const stop = at - std::min<ptrdiff_t>(16, at - start); at > stop;) {
            // Four bytes at once (a fixed size copies fastest), the character at their end, where
            // they do not reach back to the bytes still to be read, which is nearly everywhere:
            // the text grows with every letter above ASCII.
            const unsigned char byte = *--at;
            if (out - reinterpret_cast<const char*>(at) >= 4)
                std::memcpy(out - 4, page.ending[byte], 4);
            else
                std::memcpy(out - page.length[byte], page.ending[byte] + 4 - page.length[byte], page.length[byte]);
            out -= page.length[byte];
        }
    }
    size = converted;
    return true;
}
