#include "reading/TextCleanup.h"

#include "reading/TextEncoding.h"
#include "reading/VectorInstructions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// The Windows-1252 typographic characters and their plain replacements, applied in this order.
struct Replacement {
    char byte;
    const char* text;
};
constexpr Replacement ExtendedCharacters[] = {
    { '\x91', "'" },
    { '\x92', "'" },
    { '\x93', "\"" },
    { '\x94', "\"" },
    { '\x97', "-" },
    { '\x85', "..." },
    { '\x1F', "" },
};

constexpr size_t textLength(const char* text) { return *text ? 1 + textLength(text + 1) : 0; }

// For every byte, what the replacements make of it: its replacement text (null when the byte
// stays) and how many bytes that is (1 when it stays).
struct ReplacementTable {
    const char* text[256] = {};
    unsigned char length[256] = {};
    ReplacementTable()
    {
        for (unsigned char& bytes : length)
            bytes = 1;
        for (const Replacement& replacement : ExtendedCharacters) {
            const unsigned char byte = static_cast<unsigned char>(replacement.byte);
            text[byte] = replacement.text;
            length[byte] = static_cast<unsigned char>(textLength(replacement.text));
        }
    }
};
const ReplacementTable Replacements;

constexpr size_t ReplacementCount = sizeof ExtendedCharacters / sizeof ExtendedCharacters[0];
using EveryReplacement = std::make_index_sequence<ReplacementCount>;

constexpr bool keepsLength(size_t row) { return textLength(ExtendedCharacters[row].text) == 1; }

// What a byte of a single-byte code page becomes in the lines: its UTF-8, with ConvertExtended's
// replacements made when it is on (at most 4 bytes), or nothing when the code page does not have
// it, which its length says with the Missing bit.
struct ByteConversion {
    static constexpr unsigned char Missing = 0x80;
    static constexpr unsigned char LengthBits = 0x07;
    // Each byte's text in the first four bytes of its entry and its length in the fifth, so that
    // one load fetches both.
    struct Entry {
        char text[4];
        unsigned char length;
    };
    Entry entries[256] = {};
    // The same packed into four bytes, for the walk of a line with bytes above ASCII: the text in
    // the first three (in memory order) and its length in the fourth. Only made when every text
    // fits in three bytes, as the characters of every single-byte code page do.
    uint32_t packed[256] = {};
    bool packedFits = false;
    // The bytes that the code page does not have, and whether they are looked for before the cut
    // (the walk with packed texts takes no note of them itself): with vector instructions, when
    // they are few enough to be looked for sixteen bytes at a time; without, always, through the
    // entries. The list is made one, four or eight bytes long (listedCount), the places beyond
    // the code page's own missing bytes filled with its first; listedCount is 0 when the code page
    // has every byte.
    static constexpr size_t MostListed = 8;
    unsigned char absent[MostListed] = {};
    size_t listedCount = 0;
    bool absentListed = true;
};

// The length held in the fourth byte of a packed text.
inline size_t packedLength(uint32_t packed)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return packed & 0xFF;
#else
    return packed >> 24;
#endif
}

// What is known of the text that the lines are cut from: how far its bytes may be read (null:
// each line up to its own end), whether it is valid UTF-8, and, for a text in a single-byte code
// page, what its bytes become and where to note that a byte the code page does not have was met.
struct SourceText {
    const char* readable = nullptr;
    Utf8Validity validity = Utf8Validity::Unknown;
    const ByteConversion* codePage = nullptr;
    bool* missingByte = nullptr;
    // Whether most lines of the text have a byte above ASCII (a Cyrillic or Greek text, or a
    // Western one with many accented letters): its lines are converted without looking first.
    bool mostLinesAboveAscii = false;
};

// The count (at most 16) bytes at bytes as a block. The block is loaded whole when sixteen bytes
// can be read there (up to readable); its lanes beyond count then hold the bytes that follow,
// which the caller leaves out. Otherwise the lanes beyond count are zero.
inline Block loadBlock(const char* bytes, size_t count, const char* readable)
{
    Block block = {};
    // A whole block is copied with a size known here, which becomes a single load.
    if (count == BlockSize || readable - bytes >= static_cast<ptrdiff_t>(BlockSize))
        std::memcpy(&block, bytes, BlockSize);
    else
        std::memcpy(&block, bytes, count);
    return block;
}

// Bit k is set for every lane k of the block that is all ones (the lanes are all ones or zero).
inline uint32_t laneBits(Block lanes)
{
    uint64_t halves[2];
    std::memcpy(halves, &lanes, BlockSize);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    halves[0] = __builtin_bswap64(halves[0]);
    halves[1] = __builtin_bswap64(halves[1]);
#endif
    // The high bit of each byte multiplied into the top byte: the byte k's bit lands on bit 56 + k.
    constexpr uint64_t Gather = 0x0002040810204081ull;
    const uint32_t low = static_cast<uint32_t>(((halves[0] & HighBitOfEachByte) * Gather) >> 56);
    const uint32_t high = static_cast<uint32_t>(((halves[1] & HighBitOfEachByte) * Gather) >> 56);
    return low | (high << 8);
}

// How many lanes of the block are all ones (the lanes are all ones or zero): the low bit of each
// byte summed into the top byte, in each half.
inline ptrdiff_t laneCount(Block lanes)
{
    uint64_t halves[2];
    std::memcpy(halves, &lanes, BlockSize);
    constexpr uint64_t LowBits = 0x0101010101010101ull;
    const uint64_t low = ((halves[0] & LowBits) * LowBits) >> 56;
    const uint64_t high = ((halves[1] & LowBits) * LowBits) >> 56;
    return static_cast<ptrdiff_t>(low + high);
}

inline size_t lowestBit(uint32_t bits)
{
    return static_cast<size_t>(__builtin_ctz(bits));
}

// The lanes of the block that hold the byte of the given row: all ones, the others zero.
template <size_t Row>
inline Block lanesOf(Block block)
{
    return reinterpret_cast<Block>(block == static_cast<unsigned char>(ExtendedCharacters[Row].byte));
}

// The lanes that hold a byte whose replacement is longer or shorter than the byte.
template <size_t... Rows>
inline Block lanesChangingLength(Block block, std::index_sequence<Rows...>)
{
    return (Block {} | ... | (keepsLength(Rows) ? Block {} : lanesOf<Rows>(block)));
}

// How many bytes the given lanes of the block take once replaced, counted without a branch: each
// lane's length (1 for a byte that stays or is replaced by one byte, the replacement's length for
// the others) summed into the top byte of each half.
template <size_t... Rows>
inline size_t replacedLength(Block block, Block lanes, std::index_sequence<Rows...>)
{
    Block lengths = lanes & 1;
    ((keepsLength(Rows) ? (void)0
                        : (void)(lengths = (lengths & ~lanesOf<Rows>(block))
                                     | (lanesOf<Rows>(block) & lanes
                                         & static_cast<unsigned char>(textLength(ExtendedCharacters[Rows].text))))),
        ...);
    uint64_t halves[2];
    std::memcpy(halves, &lengths, BlockSize);
    constexpr uint64_t LowBits = 0x0101010101010101ull;
    return static_cast<size_t>(((halves[0] * LowBits) >> 56) + ((halves[1] * LowBits) >> 56));
}

// The block with every byte replaced whose replacement is one byte long.
template <size_t... Rows>
inline Block replacedInPlace(Block block, std::index_sequence<Rows...>)
{
    Block result = block;
    ((keepsLength(Rows) ? (void)(result = (result & ~lanesOf<Rows>(block))
                                    | (static_cast<unsigned char>(ExtendedCharacters[Rows].text[0]) & lanesOf<Rows>(block)))
                        : (void)0),
        ...);
    return result;
}

// The typographic characters that the table's bytes stand for in Windows-1252, as they come in
// UTF-8 text: the three bytes E2 80 xx.
// Returns the table byte whose replacement the character takes, or 0 when it is none of them.
inline unsigned char characterReplacement(const unsigned char* at, const unsigned char* end)
{
    if (end - at < 3 || at[0] != 0xE2 || at[1] != 0x80)
        return 0;
    switch (at[2]) {
    case 0x98: return 0x91; // U+2018 left single quotation mark
    case 0x99: return 0x92; // U+2019 right single quotation mark
    case 0x9C: return 0x93; // U+201C left double quotation mark
    case 0x9D: return 0x94; // U+201D right double quotation mark
    case 0x94: return 0x97; // U+2014 em dash
    case 0xA6: return 0x85; // U+2026 horizontal ellipsis
    default: return 0;
    }
}

// Whether the byte at the position is a continuation byte of a valid UTF-8 character that began
// before it in the line.
bool insideCharacter(const unsigned char* begin, const unsigned char* at, const unsigned char* end)
{
    for (const unsigned char* lead = at; lead > begin && at - lead < 3;) {
        --lead;
        if ((*lead & 0xC0) != 0x80)
            return static_cast<size_t>(at - lead) < utf8CharacterLength(lead, end);
    }
    return false;
}

// The lanes that may need a replacement: the table's bytes and the lead byte E2 of the
// typographic characters in UTF-8.
template <size_t... Rows>
inline Block lanesToLookAt(Block block, std::index_sequence<Rows...>)
{
    return (reinterpret_cast<Block>(block == 0xE2) | ... | lanesOf<Rows>(block));
}

// The first count lanes: all ones, the others zero. Every block of a line but its last is whole.
inline Block firstLanes(size_t count)
{
    constexpr Block LaneNumbers = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    if (count >= BlockSize)
        return ~Block {};
    return reinterpret_cast<Block>(LaneNumbers < static_cast<unsigned char>(count));
}

// Whether a lead byte of a UTF-8 character of two or more bytes lies in the three bytes of the
// line before the position (a character that began there may reach past it).
inline bool leadJustBefore(const unsigned char* begin, size_t i)
{
    for (size_t back = 1; back <= 3 && back <= i; ++back)
        if (begin[i - back] >= 0xC0)
            return true;
    return false;
}

// Where the converted bytes go: written at a position, or only counted. A writer may store a
// whole block when there is room for it before its limit; the bytes beyond the part that counts
// are written over next or lie beyond the end of the text.
struct WriteBytes {
    static constexpr bool OnlyCounts = false;
    char* out;
    char* limit;
    bool roomForBlock() const { return limit - out >= static_cast<ptrdiff_t>(BlockSize); }
    bool roomFor(size_t count) const { return limit - out >= static_cast<ptrdiff_t>(count); }
    void bytes(const char* text, size_t count)
    {
        for (size_t k = 0; k < count; ++k)
            out[k] = text[k];
        out += count;
    }
    void block(const Block& block, size_t count)
    {
        if (roomForBlock())
            std::memcpy(out, &block, BlockSize);
        else
            std::memcpy(out, &block, count);
        out += count;
    }
    // What a byte of a code page becomes, count (at most 4) bytes long; with room for all four
    // bytes, they are written at once.
    void entry(const char* text, size_t count)
    {
        if (roomFor(4))
            std::memcpy(out, text, 4);
        else
            std::memcpy(out, text, count);
        out += count;
    }
    void entryWithRoom(const char* text, size_t count)
    {
        std::memcpy(out, text, 4);
        out += count;
    }
    // A packed text (see ByteConversion); all four bytes are written.
    void packed(uint32_t packed)
    {
        std::memcpy(out, &packed, 4);
        out += packedLength(packed);
    }
    // The count bytes of the text at from, which may be read up to readable. Sixteen are copied
    // at once where they can be read and written.
    void source(const unsigned char* from, size_t count, const char* readable)
    {
        if (roomForBlock() && readable - reinterpret_cast<const char*>(from) >= static_cast<ptrdiff_t>(BlockSize))
            std::memcpy(out, from, BlockSize);
        else
            std::memcpy(out, from, count);
        out += count;
    }
    // The count lanes of the block from lane from.
    void blockPart(const Block& block, size_t from, size_t count)
    {
        if (count == 0)
            return;
        unsigned char lanes[2 * BlockSize] = {};
        std::memcpy(lanes, &block, BlockSize);
        if (roomForBlock())
            std::memcpy(out, lanes + from, BlockSize);
        else
            std::memcpy(out, lanes + from, count);
        out += count;
    }
};
struct CountBytes {
    static constexpr bool OnlyCounts = true;
    size_t count = 0;
    void bytes(const char*, size_t more) { count += more; }
    void block(const Block&, size_t more) { count += more; }
    void blockPart(const Block&, size_t, size_t more) { count += more; }
    void source(const unsigned char*, size_t more, const char*) { count += more; }
    bool roomFor(size_t) const { return true; }
    void entry(const char*, size_t more) { count += more; }
    void entryWithRoom(const char*, size_t more) { count += more; }
    void packed(uint32_t packed) { count += packedLength(packed); }
};

// Converts one line by character: a table byte that stands alone (not inside a valid UTF-8
// character) is replaced as the table says, a UTF-8 typographic character by the same text, 0x1F
// is removed, and every other byte and character is kept whole. Sixteen bytes are looked at at
// once. In a block without UTF-8 lead bytes near it every table byte stands alone, so its
// one-byte replacements are made all at once, without a branch, and only the bytes that change
// the length (rare) are written one by one; in a block with lead bytes near it only the table
// bytes and the E2 lead bytes are looked at one by one. The line's bytes may be read up to
// readable.
template <class Sink>
void convertLine(std::string_view line, const char* readable, Sink& destination)
{
    // A copy of the sink, which the compiler can keep in registers while the line is walked.
    Sink sink = destination;
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(line.data());
    const unsigned char* const end = begin + line.size();
    size_t i = 0;
    bool leadBefore = false;
    while (i < line.size()) {
        const size_t count = std::min(BlockSize, line.size() - i);
        const Block block = loadBlock(line.data() + i, count, readable);
        const Block inLine = firstLanes(count);
        if (!leadBefore && !anyLane(reinterpret_cast<Block>(block >= 0xC0) & inLine)) {
            if constexpr (Sink::OnlyCounts) {
                sink.count += replacedLength(block, inLine, EveryReplacement {});
                i += count;
                continue;
            }
            const Block changing = lanesChangingLength(block, EveryReplacement {}) & inLine;
            const Block replaced = replacedInPlace(block, EveryReplacement {});
            i += count;
            if (!anyLane(changing)) {
                sink.block(replaced, count);
                continue;
            }
            size_t from = 0;
            for (uint32_t bits = laneBits(changing); bits; bits &= bits - 1) {
                const size_t k = lowestBit(bits);
                sink.blockPart(replaced, from, k - from);
                const unsigned char byte = block[k];
                sink.bytes(Replacements.text[byte], Replacements.length[byte]);
                from = k + 1;
            }
            sink.blockPart(replaced, from, count - from);
            continue;
        }
        // The bytes from from on are not yet given to the sink; they lie in the block until a
        // character replaced at the block's end reaches into the next block, which then starts
        // after it.
        size_t from = i;
        for (uint32_t bits = laneBits(lanesToLookAt(block, EveryReplacement {}) & inLine); bits; bits &= bits - 1) {
            const size_t k = i + lowestBit(bits);
            if (k < from)
                continue; // a byte of a character already replaced
            const unsigned char* at = begin + k;
            if (const unsigned char byte = characterReplacement(at, end)) {
                sink.blockPart(block, from - i, k - from);
                sink.bytes(Replacements.text[byte], Replacements.length[byte]);
                from = k + 3;
            } else if (Replacements.text[*at] && !insideCharacter(begin, at, end)) {
                sink.blockPart(block, from - i, k - from);
                sink.bytes(Replacements.text[*at], Replacements.length[*at]);
                from = k + 1;
            }
        }
        if (from < i + count) {
            sink.blockPart(block, from - i, i + count - from);
            from = i + count;
        }
        i = from;
        leadBefore = leadJustBefore(begin, i);
    }
    destination = sink;
}

// The same for a line of valid UTF-8, where every table byte but 0x1F is part of a character and
// stays: only 0x1F and the E2 lead bytes are looked at, a block without them is copied whole, and
// the bytes between them are copied from the line.
template <class Sink>
void convertValidLine(std::string_view line, const char* readable, Sink& destination)
{
    Sink sink = destination;
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(line.data());
    const unsigned char* const end = begin + line.size();
    size_t i = 0;
    while (i < line.size()) {
        const size_t count = std::min(BlockSize, line.size() - i);
        const Block block = loadBlock(line.data() + i, count, readable);
        const Block marked = reinterpret_cast<Block>((block == 0xE2) | (block == 0x1F)) & firstLanes(count);
        if (!anyLane(marked)) {
            sink.block(block, count);
            i += count;
            continue;
        }
        // As above: the bytes from from on lie in the block until a character reaches past it.
        size_t from = i;
        for (uint32_t bits = laneBits(marked); bits; bits &= bits - 1) {
            const size_t k = i + lowestBit(bits);
            if (k < from)
                continue;
            if (begin[k] == 0x1F) {
                sink.source(begin + from, k - from, readable);
                from = k + 1;
            } else if (const unsigned char byte = characterReplacement(begin + k, end)) {
                sink.source(begin + from, k - from, readable);
                sink.bytes(Replacements.text[byte], Replacements.length[byte]);
                from = k + 3;
            }
        }
        if (from < i + count) {
            sink.source(begin + from, i + count - from, readable);
            from = i + count;
        }
        i = from;
    }
    destination = sink;
}

// Converts a line whose bytes are all in the code page, where there is room for three bytes for
// each of its bytes: a line of ASCII without 0x1F is copied block by block; a line with other
// bytes goes through the packed table byte by byte, without a branch. A line of a Western text
// mostly has an accented letter or two, and a line of a Cyrillic or Greek text is mostly such
// letters; a walk that decides block by block what to do costs more than it saves in both.
template <class Sink>
void convertWholeCodePageLine(std::string_view line, const char* readable, const ByteConversion& table, bool aboveAscii,
    Sink& destination)
{
    Sink sink = destination;
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(line.data());
    if (!aboveAscii) {
        for (size_t i = 0; i < line.size(); i += BlockSize) {
            const size_t count = std::min(BlockSize, line.size() - i);
            sink.block(loadBlock(line.data() + i, count, readable), count);
        }
    } else {
        // Four bytes at a time: their four table loads need not wait for one another, only each
        // write for where the one before ended.
        size_t k = 0;
        for (; k + 4 <= line.size(); k += 4) {
            const uint32_t first = table.packed[begin[k]];
            const uint32_t second = table.packed[begin[k + 1]];
            const uint32_t third = table.packed[begin[k + 2]];
            const uint32_t fourth = table.packed[begin[k + 3]];
            sink.packed(first);
            sink.packed(second);
            sink.packed(third);
            sink.packed(fourth);
        }
        for (; k < line.size(); ++k)
            sink.packed(table.packed[begin[k]]);
    }
    destination = sink;
}

// Converts one line of a text in a single-byte code page that keeps ASCII, through the table of
// what its bytes become (ASCII stays, but for 0x1F with ConvertExtended on). Mostly the packed
// table does it (above). Where it cannot (a code page that lacks more bytes than are looked for
// before the cut, or a writer with less room, at the end of a large paragraph made at its exact
// size), the line is walked block by block: a block of ASCII without 0x1F is copied whole; in a
// block with a few other bytes (a Western text's accented letters) the ASCII between them is
// copied, and a block with many (a Cyrillic or Greek text's) goes through the table byte by byte.
// Notes in missing when the walk meets a byte that the code page does not have.
constexpr ptrdiff_t SparseBlock = 4;

// The lanes among the first count of a block of a code-page text that the table changes: bytes
// above ASCII, and 0x1F.
inline Block lanesToConvert(Block block, size_t count)
{
    return reinterpret_cast<Block>((block >= 0x80) | (block == 0x1F)) & firstLanes(count);
}

template <class Sink>
void convertCodePageLine(std::string_view line, const char* readable, const ByteConversion& table,
    bool mostLinesAboveAscii, bool& missing, Sink& destination)
{
    Sink sink = destination;
    if (table.packedFits && table.absentListed && sink.roomFor(3 * line.size() + 1)) {
        // The text holds none of the bytes the code page does not have (the cut looked before).
        // Unless most lines have bytes above ASCII, the line is looked at first, to copy it whole
        // when it has none (nor 0x1F).
        bool aboveAscii = mostLinesAboveAscii;
        if (!aboveAscii) {
            Block special = {};
            for (size_t i = 0; i < line.size(); i += BlockSize) {
                const size_t count = std::min(BlockSize, line.size() - i);
                const Block block = loadBlock(line.data() + i, count, readable);
                special |= lanesToConvert(block, count);
            }
            aboveAscii = anyLane(special);
        }
        convertWholeCodePageLine(line, readable, table, aboveAscii, sink);
        destination = sink;
        return;
    }
    unsigned char missed = 0;
    size_t i = 0;
    while (i < line.size()) {
        const size_t count = std::min(BlockSize, line.size() - i);
        const Block block = loadBlock(line.data() + i, count, readable);
        const Block special = lanesToConvert(block, count);
        if (!anyLane(special)) {
            sink.block(block, count);
            i += count;
            continue;
        }
        const unsigned char* const at = reinterpret_cast<const unsigned char*>(line.data()) + i;
        if (laneCount(special) <= SparseBlock) {
            size_t from = 0;
            for (uint32_t bits = laneBits(special); bits; bits &= bits - 1) {
                const size_t k = lowestBit(bits);
                sink.source(at + from, k - from, readable);
                const ByteConversion::Entry& entry = table.entries[block[k]];
                missed |= entry.length;
                sink.entry(entry.text, entry.length & ByteConversion::LengthBits);
                from = k + 1;
            }
            sink.source(at + from, count - from, readable);
        } else if (sink.roomFor(4 * BlockSize)) {
            for (size_t k = 0; k < count; ++k) {
                const ByteConversion::Entry& entry = table.entries[block[k]];
                missed |= entry.length;
                sink.entryWithRoom(entry.text, entry.length & ByteConversion::LengthBits);
            }
        } else {
            for (size_t k = 0; k < count; ++k) {
                const ByteConversion::Entry& entry = table.entries[block[k]];
                missed |= entry.length;
                sink.entry(entry.text, entry.length & ByteConversion::LengthBits);
            }
        }
        i += count;
    }
    if (missed & ByteConversion::Missing)
        missing = true;
    destination = sink;
}

// Converts one line of the source text, in the way its form allows.
template <class Sink>
void convertSourceLine(std::string_view line, const SourceText& source, Sink& sink)
{
    const char* readable = source.readable ? source.readable : line.data() + line.size();
    if (source.codePage)
        convertCodePageLine(line, readable, *source.codePage, source.mostLinesAboveAscii, *source.missingByte, sink);
    else if (source.validity == Utf8Validity::Valid)
        convertValidLine(line, readable, sink);
    else
        convertLine(line, readable, sink);
}

// What the code page's bytes become in the lines: their UTF-8 (a character each), and with
// ConvertExtended on, that character replaced as in any other valid UTF-8.
void makeByteConversion(const CodePage& page, bool convertExtended, ByteConversion& table)
{
    for (int value = 0; value < 256; ++value) {
        if (!page.convertible[value]) {
            table.entries[value].length = ByteConversion::Missing;
            continue;
        }
        const std::string_view character(page.text[value], page.length[value]);
        if (!convertExtended) {
            std::memcpy(table.entries[value].text, character.data(), character.size());
            table.entries[value].length = static_cast<unsigned char>(character.size());
            continue;
        }
        char converted[4 + BlockSize];
        WriteBytes writer { converted, converted + sizeof converted };
        convertValidLine(character, character.data() + character.size(), writer);
        table.entries[value].length = static_cast<unsigned char>(writer.out - converted);
        std::memcpy(table.entries[value].text, converted, table.entries[value].length);
    }
    table.packedFits = true;
    size_t absentCount = 0;
    for (int value = 0; value < 256; ++value) {
        const ByteConversion::Entry& entry = table.entries[value];
        if (entry.length & ByteConversion::Missing) {
            if (absentCount < ByteConversion::MostListed)
                table.absent[absentCount] = static_cast<unsigned char>(value);
            ++absentCount;
            continue;
        }
        if (entry.length > 3) {
            table.packedFits = false;
            continue;
        }
        unsigned char bytes[4] = {};
        std::memcpy(bytes, entry.text, entry.length);
        bytes[3] = entry.length;
        std::memcpy(&table.packed[value], bytes, 4);
    }
    table.listedCount = absentCount == 0 ? 0 : absentCount == 1 ? 1 : absentCount <= 4 ? 4 : ByteConversion::MostListed;
    for (size_t k = absentCount; k < table.listedCount; ++k)
        table.absent[k] = table.absent[0];
#ifdef LUMORA_VECTOR_INSTRUCTIONS
    table.absentListed = absentCount <= ByteConversion::MostListed;
#else
    table.absentListed = true;
#endif
}

// How many bytes the line takes once its typographic characters are replaced (when
// convertExtended is on) and, in a code page, its bytes converted to UTF-8.
size_t convertedLength(std::string_view line, const SourceText& source, bool convertExtended)
{
    if (!convertExtended && !source.codePage)
        return line.size();
    CountBytes counter;
    convertSourceLine(line, source, counter);
    return counter.count;
}

// Writes the line at out with its typographic characters replaced (when convertExtended is on)
// and, in a code page, its bytes converted to UTF-8, and returns the end of what was written:
// convertedLength bytes. Nothing is written at or after limit.
char* writeConverted(char* out, char* limit, std::string_view line, const SourceText& source, bool convertExtended)
{
    if (line.empty())
        return out;
    if (!convertExtended && !source.codePage) {
        std::memcpy(out, line.data(), line.size());
        return out + line.size();
    }
    WriteBytes writer { out, limit };
    convertSourceLine(line, source, writer);
    return writer.out;
}

// The line with its typographic characters replaced, made at its final size.
std::string convertedLine(std::string_view line, const SourceText& source, bool convertExtended)
{
    std::string converted(convertedLength(line, source, convertExtended), '\0');
    writeConverted(converted.data(), converted.data() + converted.size(), line, source, convertExtended);
    return converted;
}

// Whether a line of the text can begin with a UTF-8 byte-order mark: not in a single-byte code
// page, where its three bytes are three letters (no such code page has the mark).
enum class Marks { Possible, Impossible };

// One line as it leaves the clean-up but before the replacements, as a view of the text: without
// a leading byte-order mark and without one trailing carriage return.
std::string_view trimmedLine(std::string_view line, Marks marks = Marks::Possible)
{
    if (marks == Marks::Possible && line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
        line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// The first byte that the replacements leave in the line (only 0x1F bytes are removed), or -1
// when they leave none.
int firstKeptByte(std::string_view line, bool convertExtended)
{
    for (char c : line)
        if (!convertExtended || c != '\x1F')
            return static_cast<unsigned char>(c);
    return -1;
}

// Calls take(line) for every line of the text, cut at delimiter runs, before the clean-up.
template <class Take>
void forEachLine(std::string_view text, std::string_view delimiters, Take take)
{
    bool isDelimiter[256] = {};
    for (char c : delimiters)
        isDelimiter[static_cast<unsigned char>(c)] = true;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    auto findDelimiter = [&](const char* from) {
        if (delimiters.size() == 1) {
            const void* found = std::memchr(from, delimiters[0], static_cast<size_t>(end - from));
            return found ? static_cast<const char*>(found) : end;
        }
        while (from < end && !isDelimiter[static_cast<unsigned char>(*from)])
            ++from;
        return from;
    };
    const char* start = begin;
    for (;;) {
        const char* stop = findDelimiter(start);
        take(std::string_view(start, static_cast<size_t>(stop - start)));
        // A run of delimiters is one separator: the next line starts after the whole run, and
        // delimiters at the very end start no further line.
        while (stop < end && isDelimiter[static_cast<unsigned char>(*stop)])
            ++stop;
        if (stop == end)
            return;
        start = stop;
    }
}

// The lines of the paragraph being built, when they are separate texts: each one is noted.
class NotedLines {
public:
    void note(std::string_view line) { m_lines.push_back(line); }
    bool empty() const { return m_lines.empty(); }
    void clear() { m_lines.clear(); }
    // How many bytes the noted lines, lineBytes long together, take once converted.
    size_t convertedLength(const SourceText& source, bool convertExtended, size_t lineBytes) const
    {
        if (!convertExtended && !source.codePage)
            return lineBytes;
        size_t length = 0;
        for (std::string_view line : m_lines)
            length += ::convertedLength(line, source, convertExtended);
        return length;
    }
    template <class Visit>
    void forEach(Visit visit) const
    {
        for (std::string_view line : m_lines)
            visit(line);
    }

private:
    std::vector<std::string_view> m_lines;
};

// The lines of the paragraph being built, when they follow one another in one text: only where
// the first begins and the last ends is noted, and the lines are cut again from that stretch when
// the paragraph is written, so that a paragraph of many lines needs no list of them.
class StretchOfText {
public:
    StretchOfText(std::string_view delimiters, Marks marks) : m_delimiters(delimiters), m_marks(marks) {}

    // Notes a line as it was cut from the text, before its clean-up.
    void note(std::string_view raw)
    {
        if (!m_begin)
            m_begin = raw.data();
        m_end = raw.data() + raw.size();
    }
    bool empty() const { return m_begin == nullptr; }
    void clear() { m_begin = m_end = nullptr; }
    template <class Visit>
    void forEach(Visit visit) const
    {
        forEachLine(stretch(), m_delimiters, [&](std::string_view raw) { visit(trimmedLine(raw, m_marks)); });
    }
    // How many bytes the lines, lineBytes long together once cut and trimmed, take once
    // converted. The whole stretch is converted in one go when the bytes between the lines (line
    // ends, carriage returns, byte-order marks) stay as they are: none of them can be part of a
    // character or a replacement with the bytes of a line, so each line converts within the
    // stretch as it does alone, and the bytes between the lines are taken off again.
    size_t convertedLength(const SourceText& source, bool convertExtended, size_t lineBytes) const
    {
        if (!convertExtended && !source.codePage)
            return lineBytes;
        const std::string_view all = stretch();
        if (delimitersStay())
            return ::convertedLength(all, source, convertExtended) - (all.size() - lineBytes);
        size_t length = 0;
        forEach([&](std::string_view line) { length += ::convertedLength(line, source, convertExtended); });
        return length;
    }

private:
    std::string_view stretch() const { return std::string_view(m_begin, static_cast<size_t>(m_end - m_begin)); }

    // Whether the conversion keeps every delimiter as it is: ASCII but 0x1F.
    bool delimitersStay() const
    {
        for (char c : m_delimiters)
            if (c == '\x1F' || static_cast<unsigned char>(c) >= 0x80)
                return false;
        return true;
    }

    std::string_view m_delimiters;
    Marks m_marks;
    const char* m_begin = nullptr;
    const char* m_end = nullptr;
};

// The most bytes one byte becomes.
constexpr size_t longestReplacement(size_t row = 0)
{
    return row == ReplacementCount ? 1
                                   : std::max(textLength(ExtendedCharacters[row].text), longestReplacement(row + 1));
}

// Text written at the end of a buffer that grows as needed, whose new bytes are not set first.
class ScratchText {
public:
    // Room for more bytes after the text; the text then ends where end() is given.
    char* room(size_t more)
    {
        if (m_capacity - m_size < more) {
            size_t capacity = std::max(2 * m_capacity, m_size + more);
            std::unique_ptr<char[]> grown(new char[capacity]);
            if (m_size > 0)
                std::memcpy(grown.get(), m_bytes.get(), m_size);
            m_bytes = std::move(grown);
            m_capacity = capacity;
        }
        return m_bytes.get() + m_size;
    }
    void end(const char* at) { m_size = static_cast<size_t>(at - m_bytes.get()); }
    const char* data() const { return m_bytes.get(); }
    size_t size() const { return m_size; }
    void clear() { m_size = 0; }

private:
    std::unique_ptr<char[]> m_bytes;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// The lines with the paragraphs re-joined, built as the lines arrive. A paragraph is written into
// a scratch buffer and leaves it as a copy of exactly its size. Once it is large, its further
// lines are only noted (and their converted length counted), and at its end the paragraph is made
// at its final size and the rest written into it, so that a large paragraph is never grown, copied
// or held twice.
template <class Lines>
class ParagraphJoiner {
public:
    ParagraphJoiner(std::vector<std::string>& output, bool convertExtended, Lines later, SourceText source)
        : m_output(output), m_convertExtended(convertExtended), m_later(std::move(later)), m_source(source)
    {
    }

    // Adds one line: as it is noted (it must stay where it is until the paragraph ends) and as
    // it is after removing its byte-order mark and carriage return.
    void add(std::string_view noted, std::string_view line)
    {
        int first = firstKeptByte(line, m_convertExtended);
        if (first < 0) {
            if (m_lineCount > 0)
                finishParagraph();
            m_output.emplace_back();
            return;
        }
        if (first == ' ') {
            // An indented line starts a new paragraph, closing the one being built even when
            // it is empty.
            finishParagraph();
        }
        const bool joined = m_lineCount > 0;
        ++m_lineCount;
        if (m_later.empty() && m_scratch.size() + line.size() < LargeParagraph) {
            // With room for a whole block beyond the longest the line can become.
            const size_t most = 1 + mostBytesPerByte() * line.size() + BlockSize;
            char* out = m_scratch.room(most);
            char* const limit = out + most;
            if (joined)
                *out++ = ' ';
            m_scratch.end(writeConverted(out, limit, line, m_source, m_convertExtended));
            m_length = m_scratch.size();
            return;
        }
        // The lines' converted length is counted at the paragraph's end, all at once.
        m_length += joined ? 1 : 0;
        m_laterBytes += line.size();
        m_later.note(noted);
    }

    void finish()
    {
        if (m_lineCount > 0)
            finishParagraph();
    }

private:
    // The most bytes that one byte of a line becomes: a replacement, or a code page's character.
    size_t mostBytesPerByte() const { return m_source.codePage ? 4 : longestReplacement(); }

    // The lines, joined by single spaces, become the next output line.
    void finishParagraph()
    {
        if (m_later.empty()) {
            m_output.emplace_back(m_scratch.data(), m_scratch.size());
        } else {
            m_length += m_later.convertedLength(m_source, m_convertExtended, m_laterBytes);
            std::string paragraph(m_length, '\0');
            if (m_scratch.size() > 0)
                std::memcpy(paragraph.data(), m_scratch.data(), m_scratch.size());
            char* out = paragraph.data() + m_scratch.size();
            char* const limit = paragraph.data() + paragraph.size();
            bool joined = m_scratch.size() > 0;
            m_later.forEach([&](std::string_view line) {
                if (joined)
                    *out++ = ' ';
                joined = true;
                out = writeConverted(out, limit, line, m_source, m_convertExtended);
            });
            m_output.push_back(std::move(paragraph));
            m_later.clear();
        }
        m_scratch.clear();
        m_lineCount = 0;
        m_length = 0;
        m_laterBytes = 0;
    }

    static constexpr size_t LargeParagraph = 1 << 16;
    std::vector<std::string>& m_output;
    const bool m_convertExtended;
    ScratchText m_scratch;
    Lines m_later;
    const SourceText m_source;
    size_t m_lineCount = 0;
    size_t m_length = 0;
    size_t m_laterBytes = 0;
};

// Whether the text holds a byte that the code page does not have, when those bytes are listed:
// the text is looked at sixteen bytes at a time, against each of them at once.
template <size_t... K>
bool holdsListedByte(std::string_view text, const unsigned char* listed, std::index_sequence<K...>)
{
    const Block wanted[] = { (Block {} + listed[K])... };
    Block found = {};
    size_t i = 0;
    for (; i + BlockSize <= text.size(); i += BlockSize) {
        Block block;
        std::memcpy(&block, text.data() + i, BlockSize);
        found |= reinterpret_cast<Block>((... | (block == wanted[K])));
    }
    for (; i < text.size(); ++i)
        if ((... || (static_cast<unsigned char>(text[i]) == listed[K])))
            return true;
    return anyLane(found);
}

bool holdsAbsentByte(std::string_view text, const ByteConversion& table)
{
#ifdef LUMORA_VECTOR_INSTRUCTIONS
    // The list's first one, four or eight bytes, as the table says.
    auto listOf = [&](auto size) { return holdsListedByte(text, table.absent, std::make_index_sequence<size()>()); };
    switch (table.listedCount) {
    case 0:
        return false;
    case 1:
        return listOf(std::integral_constant<size_t, 1>());
    case 4:
        return listOf(std::integral_constant<size_t, 4>());
    default:
        return listOf(std::integral_constant<size_t, ByteConversion::MostListed>());
    }
#else
    // Without vector instructions each byte is looked up in the table, whatever the number of
    // bytes the code page lacks.
    unsigned char found = 0;
    for (char c : text)
        found |= table.entries[static_cast<unsigned char>(c)].length;
    return (found & ByteConversion::Missing) != 0;
#endif
}

// Whether more than one byte in fifty of the text is above ASCII, so that most lines of some
// sixty bytes have one: looking at a line first to copy it whole when it has none then costs more
// than it saves.
bool manyAboveAscii(std::string_view text)
{
    size_t above = 0;
    for (char c : text)
        above += static_cast<unsigned char>(c) >> 7;
    return above * 50 > text.size();
}

// What the cut of a text works from. Lines cut at ASCII delimiters from valid UTF-8 are valid
// UTF-8; a delimiter above ASCII could cut a character apart. A text in a single-byte code page is
// converted as it is cut, which gives the lines of its whole conversion only when the code page
// keeps ASCII and the delimiters are ASCII; its lines never begin with a byte-order mark, and the
// cut notes whether it met a byte the code page does not have.
class CutSource {
public:
    CutSource(std::string_view text, std::string_view delimiters, Utf8Validity validity, const CodePage* codePage,
        bool convertExtended)
    {
        m_source.readable = text.data() + text.size();
        m_source.validity = validity;
        bool asciiDelimiters = true;
        for (char c : delimiters)
            asciiDelimiters = asciiDelimiters && static_cast<unsigned char>(c) < 0x80;
        if (!asciiDelimiters)
            m_source.validity = Utf8Validity::Unknown;
        if (!codePage)
            return;
        m_possible = asciiDelimiters && codePage->keepsAscii;
        m_table.reset(new ByteConversion);
        makeByteConversion(*codePage, convertExtended, *m_table);
        m_source.codePage = m_table.get();
        m_source.missingByte = &m_missingByte;
        m_marks = Marks::Impossible;
        // Listed bytes the code page does not have are looked for before the cut (which then
        // does not look for them); others are noted as the lines meet them.
        if (m_possible && m_table->absentListed && holdsAbsentByte(text, *m_table))
            m_missingByte = true;
        m_source.mostLinesAboveAscii = manyAboveAscii(text.substr(0, std::min<size_t>(text.size(), 1 << 16)));
    }
    CutSource(const CutSource&) = delete;
    CutSource& operator=(const CutSource&) = delete;

    // False when the text must be converted before it is cut.
    bool possible() const { return m_possible; }
    const SourceText& source() const { return m_source; }
    Marks marks() const { return m_marks; }
    bool metMissingByte() const { return m_missingByte; }

private:
    SourceText m_source;
    Marks m_marks = Marks::Possible;
    bool m_possible = true;
    std::unique_ptr<ByteConversion> m_table;
    // Noted by the conversion of the lines through the source, also of a cut held as const.
    mutable bool m_missingByte = false;
};

}

bool splitLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters, Utf8Validity validity, const CodePage* codePage)
{
    const CutSource cut(text, delimiters, validity, codePage, convertExtended);
    if (!cut.possible() || cut.metMissingByte())
        return false;
    const size_t before = lines.size();
    forEachLine(text, delimiters, [&](std::string_view raw) {
        lines.push_back(convertedLine(trimmedLine(raw, cut.marks()), cut.source(), convertExtended));
    });
    if (cut.metMissingByte()) {
        lines.resize(before);
        return false;
    }
    return true;
}

void joinParagraphs(std::vector<std::string>& lines)
{
    std::vector<std::string> output;
    ParagraphJoiner<NotedLines> joiner(output, false, NotedLines(), SourceText());
    for (const std::string& line : lines)
        joiner.add(line, line);
    joiner.finish();
    lines.swap(output);
}

void splitAndJoinLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters)
{
    splitAndJoinLines(convertExtended, text, lines, delimiters, [] {});
}

bool splitAndJoinLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters, const std::function<void()>& halfway, Utf8Validity validity,
    const CodePage* codePage)
{
    const CutSource cut(text, delimiters, validity, codePage, convertExtended);
    if (!cut.possible() || cut.metMissingByte())
        return false;
    const size_t before = lines.size();
    ParagraphJoiner<StretchOfText> joiner(
        lines, convertExtended, StretchOfText(delimiters, cut.marks()), cut.source());
    const char* const middle = text.data() + text.size() / 2;
    bool halfPassed = false;
    forEachLine(text, delimiters, [&](std::string_view raw) {
        joiner.add(raw, trimmedLine(raw, cut.marks()));
        if (!halfPassed && raw.data() + raw.size() >= middle) {
            halfPassed = true;
            halfway();
        }
    });
    joiner.finish();
    if (cut.metMissingByte()) {
        lines.resize(before);
        return false;
    }
    return true;
}
