#include "reading/TextEncoding.h"

#include "reading/VectorInstructions.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <new>

namespace {

constexpr size_t NoPosition = static_cast<size_t>(-1);

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The first byte at or after the position that is above ASCII, or end. Eight bytes are looked at
// at once, and the first such byte among them is found from the word's high bits.
const unsigned char* nextAboveAscii(const unsigned char* at, const unsigned char* end)
{
    while (end - at >= 8) {
        uint64_t word;
        std::memcpy(&word, at, sizeof word);
        const uint64_t high = word & HighBitOfEachByte;
        if (high != 0) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            return at + __builtin_clzll(high) / 8;
#else
            return at + __builtin_ctzll(high) / 8;
#endif
        }
        at += 8;
    }
    while (at < end && *at < 0x80)
        ++at;
    return at;
}

// The position of the first byte that does not begin a valid UTF-8 character, or NoPosition,
// walking the text character by character from a character's first byte. Runs of ASCII are passed
// eight bytes at a time, and runs of two-byte characters (the words of a Cyrillic, Greek, Hebrew or
// Arabic text) in a loop of their own.
size_t walkToFirstInvalid(const unsigned char* begin, const unsigned char* from, const unsigned char* end)
{
    for (const unsigned char* at = nextAboveAscii(from, end); at < end; at = nextAboveAscii(at, end)) {
        while (end - at >= 2 && static_cast<unsigned char>(at[0] - 0xC2) < 0x1E && isContinuation(at[1]))
            at += 2;
        if (at == end || *at < 0x80)
            continue;
        size_t length = utf8CharacterLength(at, end);
        if (length == 0)
            return static_cast<size_t>(at - begin);
        at += length;
    }
    return NoPosition;
}

// The lanes of the block that hold a byte above ASCII other than the Windows-1252 typographic
// bytes that the clean-up's ConvertExtended table names (0x85, 0x91-0x94, 0x97).
Lanes otherBytesAboveAscii(Block block)
{
    const Lanes typographic = (block == 0x85) | ((block - 0x91) < 4) | (block == 0x97);
    return (block >= 0x80) & ~typographic;
}

#if defined(LUMORA_VECTOR_INSTRUCTIONS) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Where the processor has vector instructions, text above ASCII is checked sixteen bytes at a
// time: a Cyrillic or Greek text, whose every other byte is above ASCII, would otherwise cost a
// character's walk (and a mispredicted branch or two) per letter.
#define LUMORA_VECTOR_UTF8_CHECK 1
typedef uint64_t Halves __attribute__((vector_size(16)));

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
// rules of UTF-8, or NoPosition when none does. Everything before that stretch keeps them.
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
            return NoPosition;
        before = block;
    }
}
#endif

// The position of the first byte that does not begin a valid UTF-8 character, or NoPosition.
size_t firstInvalidPosition(std::string_view text)
{
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
#ifdef LUMORA_VECTOR_UTF8_CHECK
    // The text before the suspect stretch is valid, but its last character may reach into the
    // stretch: the walk starts at that character's lead byte (or the last ASCII byte before it).
    const size_t suspect = firstSuspectStretch(begin, text.size());
    if (suspect == NoPosition)
        return NoPosition;
    size_t start = suspect;
    while (start > 0 && suspect - start < 3 && isContinuation(begin[start - 1]))
        --start;
    if (start > 0)
        --start;
    return walkToFirstInvalid(begin, begin + start, end);
#else
    return walkToFirstInvalid(begin, begin, end);
#endif
}

// Whether the text's only bytes above ASCII are those typographic bytes. The blocks are looked at
// without a branch each, and the answer is taken every 4 KB.
bool onlyTypographicBytes(std::string_view text)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    while (end - at >= 16) {
        Lanes found = {};
        for (int i = 0; i < 256 && end - at >= 16; ++i, at += 16) {
            Block block;
            std::memcpy(&block, at, sizeof block);
            found |= otherBytesAboveAscii(block);
        }
        if (anyLane(found))
            return false;
    }
    Block tail = {};
    std::memcpy(&tail, at, static_cast<size_t>(end - at));
    return !anyLane(otherBytesAboveAscii(tail));
}

// The detector reads a sample: all of a short text; of a long one, its first lines (where a
// byte-order mark would be) and about 7.5 KB from shortly before its first byte that is not
// UTF-8, so that a long English preface does not hide the encoding of what follows. The sample is
// cut after a byte below 0x40 (a line end, a space, a digit or a sign), which no multi-byte
// encoding uses inside a character, so that it starts with a whole character.
constexpr size_t SampleSize = 4 * 1024;
constexpr size_t HeadSize = 512;

size_t cutAfterLowByte(std::string_view text, size_t position, size_t lookBack)
{
    size_t floor = position > lookBack ? position - lookBack : 0;
    for (size_t at = position; at > floor; --at)
        if (static_cast<unsigned char>(text[at - 1]) < 0x40)
            return at;
    return position;
}

std::string detect(std::string_view text, size_t firstInvalid)
{
    uchardet_t detector = uchardet_new();
    if (!detector)
        throw std::bad_alloc();
    if (text.size() <= SampleSize || firstInvalid < SampleSize / 2) {
        size_t size = std::min(text.size(), SampleSize);
        if (size < text.size())
            size = cutAfterLowByte(text, size, 256);
        uchardet_handle_data(detector, text.data(), size);
    } else {
        size_t head = cutAfterLowByte(text, HeadSize, HeadSize);
        uchardet_handle_data(detector, text.data(), head);
        size_t from = std::max(head, cutAfterLowByte(text, firstInvalid, 256));
        size_t size = std::min(text.size() - from, SampleSize - HeadSize);
        if (from + size < text.size())
            size = cutAfterLowByte(text, from + size, 256) - from;
        uchardet_handle_data(detector, text.data() + from, size);
    }
    uchardet_data_end(detector);
    const char* name = uchardet_get_charset(detector);
    std::string encoding = name ? name : "";
    uchardet_delete(detector);
    return encoding;
}

// An iconv conversion to UTF-8, closed when it is done with.
class Converter {
public:
    explicit Converter(const std::string& encoding) : m_handle(iconv_open("UTF-8", encoding.c_str())) {}
    ~Converter()
    {
        if (isOpen())
            iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool isOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return m_handle; }

private:
    iconv_t m_handle;
};

// Asks iconv for every byte on its own. False when the encoding is not a plain single-byte code
// page (a byte begins a longer character, or the converter holds a byte back to combine it with
// the next), so that the text must go through iconv whole.
bool makeByteTable(iconv_t handle, CodePage& table)
{
    table.keepsAscii = true;
    for (int value = 0; value < 256; ++value) {
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        char byte = static_cast<char>(value);
        char* in = &byte;
        size_t inLeft = 1;
        char out[16];
        char* outAt = out;
        size_t outLeft = sizeof out;
        size_t result = iconv(handle, &in, &inLeft, &outAt, &outLeft);
        if (result == static_cast<size_t>(-1)) {
            if (errno != EILSEQ)
                return false;
            table.convertible[value] = false;
            table.length[value] = 0;
            continue;
        }
        size_t produced = sizeof out - outLeft;
        if (produced == 0 || produced > 4)
            return false;
        table.convertible[value] = true;
        table.length[value] = static_cast<unsigned char>(produced);
        std::memcpy(table.text[value], out, produced);
        if (value < 0x80 && (produced != 1 || out[0] != byte))
            table.keepsAscii = false;
    }
    return true;
}

// Converts through the byte table in one pass, into a buffer of the largest size the text could
// take (the part never written is never touched, so it takes no memory); false at a byte the code
// page does not have. Runs of ASCII are copied eight bytes at a time when the code page keeps
// ASCII.
bool convertThroughTable(std::string_view text, const CodePage& table, ConvertedText& converted)
{
    size_t longest = 1;
    for (unsigned char length : table.length)
        longest = std::max<size_t>(longest, length);
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = at + text.size();
    // Each character is copied as four bytes (a fixed size copies fastest) and the end moved by
    // its length: the last one needs three bytes of room after the text.
    std::unique_ptr<char[]> bytes(new char[text.size() * longest + 4]);
    char* out = bytes.get();
    while (at < end) {
        if (table.keepsAscii && end - at >= 8) {
            uint64_t word;
            std::memcpy(&word, at, sizeof word);
            if ((word & HighBitOfEachByte) == 0) {
                std::memcpy(out, &word, sizeof word);
                out += sizeof word;
                at += sizeof word;
                continue;
            }
        }
        const unsigned char byte = *at++;
        if (!table.convertible[byte])
            return false;
        std::memcpy(out, table.text[byte], 4);
        out += table.length[byte];
    }
    converted.bytes = std::move(bytes);
    converted.size = static_cast<size_t>(out - converted.bytes.get());
    return true;
}

// Converts the whole text with iconv, into a buffer that grows when the text needs more room
// (UTF-16 and the multi-byte encodings take at most half as much again).
bool convertWhole(std::string_view text, iconv_t handle, ConvertedText& converted)
{
    size_t capacity = text.size() + text.size() / 2 + 16;
    std::unique_ptr<char[]> bytes(new char[capacity]);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    size_t written = 0;
    bool flushing = false;
    for (;;) {
        char* out = bytes.get() + written;
        size_t outLeft = capacity - written;
        size_t result = flushing ? iconv(handle, nullptr, nullptr, &out, &outLeft)
                                 : iconv(handle, &in, &inLeft, &out, &outLeft);
        written = static_cast<size_t>(out - bytes.get());
        if (result != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            // The converter may still hold a character it was waiting to complete.
            flushing = true;
            continue;
        }
        if (errno != E2BIG)
            return false;
        capacity *= 2;
        std::unique_ptr<char[]> grown(new char[capacity]);
        std::memcpy(grown.get(), bytes.get(), written);
        bytes = std::move(grown);
    }
    converted.bytes = std::move(bytes);
    converted.size = written;
    return true;
}

// Converts the text from the encoding, or with a code page to fill in and an encoding that is a
// single-byte code page keeping ASCII, only fills in its table.
Decoding convertFrom(
    const std::string& encoding, std::string_view text, ConvertedText& converted, bool wholeOnly, CodePage* codePage)
{
    Converter converter(encoding);
    if (!converter.isOpen()) {
        // The C library has no converter from this encoding here (on the handheld its converters
        // are modules that come with the program); the reader sees stray bytes, and this says why.
        std::fprintf(stderr, "Couldn't convert the text from %s to UTF-8: %s; it is shown as read\n",
            encoding.c_str(), std::strerror(errno));
        return Decoding::KeptAsRead;
    }
    if (!wholeOnly) {
        // The caller's table is filled in directly; it is only used when ByCodePage is returned.
        std::unique_ptr<CodePage> owned(codePage ? nullptr : new CodePage);
        CodePage& table = codePage ? *codePage : *owned;
        const bool singleBytes = makeByteTable(converter.handle(), table);
        // The converter may still hold a byte of the last question (one it waits to combine).
        iconv(converter.handle(), nullptr, nullptr, nullptr, nullptr);
        if (singleBytes && codePage && table.keepsAscii)
            return Decoding::ByCodePage;
        if (singleBytes)
            return convertThroughTable(text, table, converted) ? Decoding::Converted : Decoding::KeptAsRead;
    }
    return convertWhole(text, converter.handle(), converted) ? Decoding::Converted : Decoding::KeptAsRead;
}

bool hasUtf16Mark(std::string_view text)
{
    return text.size() >= 2
        && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
}

// The name iconv knows the detector's answer by; empty when the text stays as it is.
std::string encodingToConvert(const std::string& detected)
{
    if (detected.empty() || detected == "ASCII" || detected == "UTF-8")
        return "";
    // The C1 control codes of ISO-8859-1 never appear in text; Windows-1252 has its typographic
    // characters there and is the same everywhere else, so the superset is read (as web browsers do).
    if (detected == "ISO-8859-1")
        return "WINDOWS-1252";
    return detected;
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

bool isValidUtf8(std::string_view text)
{
    return firstInvalidPosition(text) == NoPosition;
}

std::string detectedEncoding(std::string_view text)
{
    if (hasUtf16Mark(text))
        return "UTF-16";
    size_t firstInvalid = firstInvalidPosition(text);
    if (firstInvalid == NoPosition)
        return "";
    if (onlyTypographicBytes(text))
        return "WINDOWS-1252";
    return encodingToConvert(detect(text, firstInvalid));
}

bool makeCodePage(const std::string& encoding, CodePage& page)
{
    Converter converter(encoding);
    return converter.isOpen() && makeByteTable(converter.handle(), page);
}

Decoding decodeToUtf8(std::string_view text, ConvertedText& converted, TypographicBytes typographic, CodePage* codePage)
{
    auto converting = [&](const std::string& encoding, bool wholeOnly) {
        return convertFrom(encoding, text, converted, wholeOnly, codePage);
    };
    // iconv's "UTF-16" reads the mark, takes the byte order from it and drops it.
    if (hasUtf16Mark(text))
        return converting("UTF-16", true);
    size_t firstInvalid = firstInvalidPosition(text);
    if (firstInvalid == NoPosition)
        return Decoding::AlreadyUtf8;
    if (onlyTypographicBytes(text)) {
        // The detector cannot tell a code page from a few quotes (it names Windows-1250, -1258 or
        // a Macintosh code page for a short English text), and the clean-up has always taken
        // these bytes as Windows-1252.
        if (typographic == TypographicBytes::LeftToCleanUp)
            return Decoding::KeptAsRead;
        return converting("WINDOWS-1252", false);
    }
    const std::string encoding = encodingToConvert(detect(text, firstInvalid));
    if (encoding.empty())
        return Decoding::KeptAsRead;
    return converting(encoding, false);
}

bool convertToUtf8(std::string_view text, ConvertedText& converted, TypographicBytes typographic)
{
    return decodeToUtf8(text, converted, typographic) == Decoding::Converted;
}
