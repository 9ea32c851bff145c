#include "platform/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

#if (defined(__SSE2__) || defined(__ARM_NEON) || defined(__aarch64__)) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Where the processor has vector instructions, text above ASCII is checked sixteen bytes at a
// time: a Cyrillic or Greek text, whose every other byte is above ASCII, would otherwise cost a
// character's walk (and a mispredicted branch or two) per letter.
#define LUMORA_VECTOR_UTF8_CHECK 1
typedef uint64_t Halves __attribute__((vector_size(16)));
// Sixteen bytes of text, looked at all at once; a comparison gives all ones in the lanes where it
// holds, zero elsewhere.
typedef unsigned char Block __attribute__((vector_size(16)));
typedef signed char Lanes __attribute__((vector_size(16)));

template <class Vector>
bool anyLane(Vector lanes)
{
    uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

bool anyAboveAscii(Block block)
{
    uint64_t halves[2];
    std::memcpy(halves, &block, sizeof halves);
    return ((halves[0] | halves[1]) & 0x8080808080808080ull) != 0;
}

// The lanes of the block moved n lanes later, the first n taken from the end of the block
// before it: lane k holds the byte n places before the block's lane k.
template <int N>
Block laterBy(Block block, Block before)
{
    const Halves halves = reinterpret_cast<Halves>(block);
    // The second half of the block before and the first of this one.
#ifdef __clang__
    const Halves straddling = __builtin_shufflevector(reinterpret_cast<Halves>(before), halves, 1, 2);
#else
    const Halves straddling = __builtin_shuffle(reinterpret_cast<Halves>(before), halves, Halves { 1, 2 });
#endif
    return reinterpret_cast<Block>((halves << (8 * N)) | (straddling >> (64 - 8 * N)));
}

// The lanes that break the rule every UTF-8 text keeps: a continuation byte (10xxxxxx) stands
// exactly where a lead byte before it asks for one (the one after a two-byte lead, the two after a
// three-byte lead, the three after a four-byte lead).
Lanes misplacedContinuations(Block block, Block before)
{
    const Block back1 = laterBy<1>(block, before);
    const Block back2 = laterBy<2>(block, before);
    const Block back3 = laterBy<3>(block, before);
    const Lanes continuation = (block & 0xC0) == 0x80;
    const Lanes asked = (back1 >= 0xC0) | (back2 >= 0xE0) | (back3 >= 0xF0);
    return continuation ^ asked;
}

// The bytes that begin no character (C0, C1, F5 to FF) or only some (E0, ED, F0, F4, whose next
// byte is limited against overlong forms, surrogates and codes above U+10FFFF), with the other
// four-byte leads. Rare in any text.
Lanes rareBytes(Block block)
{
    return (reinterpret_cast<Block>(block - 0xC0) < 2) | (block == 0xE0) | (block == 0xED) | (block >= 0xF0);
}

Lanes rareByteErrors(Block block, Block before)
{
    const Block back1 = laterBy<1>(block, before);
    Lanes error = (reinterpret_cast<Block>(block - 0xC0) < 2) | (block >= 0xF5);
    error |= (back1 == 0xE0) & (block < 0xA0);
    error |= (back1 == 0xED) & (block >= 0xA0);
    error |= (back1 == 0xF0) & (block < 0x90);
    error |= (back1 == 0xF4) & (block >= 0x90);
    return error;
}

// The offset of the first stretch of the text (64 bytes, or 16 at its end) where a byte breaks the
// rules of UTF-8, or NotFound when none does. Everything before that stretch keeps them.
size_t firstSuspectStretch(const unsigned char* text, size_t size)
{
    Block before = {};
    size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        Block b[4];
        std::memcpy(b, text + i, sizeof b);
        if (!anyAboveAscii(b[0] | b[1] | b[2] | b[3]) && !anyLane(before >= 0xC0)) {
            before = b[3];
            continue;
        }
        Lanes error = misplacedContinuations(b[0], before) | misplacedContinuations(b[1], b[0])
            | misplacedContinuations(b[2], b[1]) | misplacedContinuations(b[3], b[2]);
        if (anyLane(rareBytes(b[0]) | rareBytes(b[1]) | rareBytes(b[2]) | rareBytes(b[3]) | rareBytes(before)))
            error |= rareByteErrors(b[0], before) | rareByteErrors(b[1], b[0]) | rareByteErrors(b[2], b[1])
                | rareByteErrors(b[3], b[2]);
        if (anyLane(error))
            return i;
        before = b[3];
    }
    // The rest sixteen bytes at a time, and then a block of zeros: a character cut off by the end
    // of the text asks for a continuation that is not there.
    for (;; i += 16) {
        Block block = {};
        if (i < size)
            std::memcpy(&block, text + i, std::min<size_t>(16, size - i));
        if (anyLane(misplacedContinuations(block, before) | rareByteErrors(block, before)))
            return i;
        if (i >= size)
            return NotFound;
        before = block;
    }
}
#endif


}

namespace {

// The position of the first byte that does not begin a valid UTF-8 character, walking the text
// character by character from a character's first byte. ASCII, most of an English text, is passed
// eight bytes at a time, and the two-byte characters of a Cyrillic, Greek, Hebrew or Arabic text
// in a loop of their own.
size_t walkToFirstInvalid(const unsigned char* begin, const unsigned char* at, const unsigned char* end)
{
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
        while (end - at >= 2 && static_cast<unsigned char>(at[0] - 0xC2) < 0x1E && isUtf8Continuation(at[1]))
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

}

size_t firstInvalidUtf8(std::string_view text)
{
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
#ifdef LUMORA_VECTOR_UTF8_CHECK
    // Where the processor has vector instructions, sixteen bytes are checked at once for what
    // breaks the rules, and only from the first stretch that does is the text walked. The text
    // before it is valid, but its last character may reach into it: the walk starts at that
    // character's lead byte (or the last ASCII byte before it).
    const size_t suspect = firstSuspectStretch(begin, text.size());
    if (suspect == NotFound)
        return NotFound;
    size_t start = suspect;
    while (start > 0 && suspect - start < 3 && isUtf8Continuation(begin[start - 1]))
        --start;
    if (start > 0)
        --start;
    return walkToFirstInvalid(begin, begin + start, end);
#else
    return walkToFirstInvalid(begin, begin, end);
#endif
}
