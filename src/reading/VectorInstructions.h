#pragma once

#include <cstdint>
#include <cstring>

// Whether the processor has sixteen-byte vector instructions (SSE2 on a desktop, NEON on an ARM
// that has it). The text code compares sixteen bytes at once through the compiler's vector types
// everywhere, but where they are missing the compiler compares each of the sixteen lanes alone:
// work that looks at each byte against many values is then better done through a plain table.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__aarch64__)
#define LUMORA_VECTOR_INSTRUCTIONS 1
#endif

// Sixteen bytes of text, looked at all at once (plain C on machines without vector instructions).
// A comparison of two blocks gives Lanes: all ones in the lanes where it holds, zero elsewhere.
typedef unsigned char Block __attribute__((vector_size(16)));
typedef signed char Lanes __attribute__((vector_size(16)));
constexpr size_t BlockSize = sizeof(Block);

// The high bit of each of eight bytes: the bytes of a word above ASCII.
constexpr uint64_t HighBitOfEachByte = 0x8080808080808080ull;

// Whether any lane of the block (or of a comparison's result) is not zero.
template <class Vector>
inline bool anyLane(Vector lanes)
{
    static_assert(sizeof(Vector) == BlockSize, "a block's lanes");
    uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Whether any byte of the block is above ASCII.
inline bool anyAboveAscii(Block block)
{
    uint64_t halves[2];
    std::memcpy(halves, &block, sizeof halves);
    return ((halves[0] | halves[1]) & HighBitOfEachByte) != 0;
}
