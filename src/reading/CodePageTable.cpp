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

// The buffer is as large as the longest text could be (its pages that are never written take no
// memory) and is shrunk to what was written. Each character is copied as four bytes and the end
// moved by its length, which needs three bytes of room after the last. Runs of ASCII, most of a
// Western text, are copied eight bytes at a time.
bool convertByCodePage(std::string_view text, const CodePage& page, TextBuffer& converted, size_t& size)
{
    const size_t longest = *std::max_element(page.length, page.length + 256);
    TextBuffer bytes(static_cast<char*>(std::malloc(text.size() * std::max<size_t>(longest, 1) + 4)));
    if (!bytes)
        throw std::bad_alloc();
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = at + text.size();
    char* out = bytes.get();
    while (at < end) {
        uint64_t word;
        if (page.keepsAscii && end - at >= 8 && (std::memcpy(&word, at, 8), (word & 0x8080808080808080ull) == 0)) {
            std::memcpy(out, &word, 8);
            out += 8;
            at += 8;
            continue;
        }
        const unsigned char byte = *at++;
        if (!page.convertible[byte])
            return false;
        std::memcpy(out, page.text[byte], 4);
        out += page.length[byte];
    }
    size = static_cast<size_t>(out - bytes.get());
    char* const written = bytes.release();
    char* const shrunk = static_cast<char*>(std::realloc(written, std::max<size_t>(size, 1)));
    converted.reset(shrunk ? shrunk : written);
    return true;
}
