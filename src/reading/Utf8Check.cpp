#include "reading/Utf8Check.h"

#include <cstdint>
#include <cstring>

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

}

size_t utf8CharacterLength(const unsigned char* at, const unsigned char* end)
{
    const unsigned char lead = *at;
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2)
        return 0;
    const ptrdiff_t left = end - at;
    if (lead < 0xE0)
        return left >= 2 && isContinuation(at[1]) ? 2 : 0;
    if (lead < 0xF0) {
        if (left < 3 || !isContinuation(at[1]) || !isContinuation(at[2]))
            return 0;
        if ((lead == 0xE0 && at[1] < 0xA0) || (lead == 0xED && at[1] >= 0xA0))
            return 0; // an overlong form or a surrogate
        return 3;
    }
    if (lead < 0xF5) {
        if (left < 4 || !isContinuation(at[1]) || !isContinuation(at[2]) || !isContinuation(at[3]))
            return 0;
        if ((lead == 0xF0 && at[1] < 0x90) || (lead == 0xF4 && at[1] >= 0x90))
            return 0; // an overlong form or a code above U+10FFFF
        return 4;
    }
    return 0;
}

// The text is walked character by character. ASCII, most of an English text, is passed eight
// bytes at a time, and the two-byte characters of a Cyrillic, Greek, Hebrew or Arabic text in a
// loop of their own.
size_t firstInvalidUtf8(std::string_view text)
{
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* at = begin;
    while (at < end) {
        uint64_t word;
        if (end - at >= 8 && (std::memcpy(&word, at, 8), (word & 0x8080808080808080ull) == 0)) {
            at += 8;
            continue;
        }
        if (*at < 0x80) {
            ++at;
            continue;
        }
        while (end - at >= 2 && static_cast<unsigned char>(at[0] - 0xC2) < 0x1E && isContinuation(at[1]))
            at += 2;
        if (at == end || *at < 0x80)
            continue;
        const size_t length = utf8CharacterLength(at, end);
        if (length == 0)
            return static_cast<size_t>(at - begin);
        at += length;
    }
    return NotFound;
}
