#include "reading/TextCleanup.h"

#include "platform/Utf8.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// What ConvertExtended makes of a byte that is not part of a valid UTF-8 character: a
// Windows-1252 typographic character's plain replacement, nothing for 0x1F, or null when the byte
// stays.
const char* byteReplacement(unsigned char byte)
{
    switch (byte) {
    case 0x91:
    case 0x92: return "'";
    case 0x93:
    case 0x94: return "\"";
    case 0x97: return "-";
    case 0x85: return "...";
    case 0x1F: return "";
    default: return nullptr;
    }
}

// The same for the typographic characters in UTF-8 (the three bytes E2 80 xx), which the text
// holds once it was converted from Windows-1252 or was written in UTF-8: null for any other
// character.
const char* characterReplacement(const unsigned char* at, const unsigned char* end)
{
    if (end - at < 3 || at[0] != 0xE2 || at[1] != 0x80)
        return nullptr;
    switch (at[2]) {
    case 0x98: return byteReplacement(0x91); // left single quotation mark
    case 0x99: return byteReplacement(0x92); // right single quotation mark
    case 0x9C: return byteReplacement(0x93); // left double quotation mark
    case 0x9D: return byteReplacement(0x94); // right double quotation mark
    case 0x94: return byteReplacement(0x97); // em dash
    case 0xA6: return byteReplacement(0x85); // horizontal ellipsis
    default: return nullptr;
    }
}

constexpr uint64_t Ones = 0x0101010101010101ull;
constexpr uint64_t HighBits = 0x8080808080808080ull;

// A high bit in each byte of the word that is zero: exact for the lowest such byte (above it, a
// byte 0x01 after a zero byte may be marked too).
inline uint64_t zeroBytes(uint64_t word)
{
    return (word - Ones) & ~word & HighBits;
}

// Whether ConvertExtended keeps a byte as it is, whatever the bytes around it. In valid UTF-8 it
// changes only 0x1F and the typographic characters, which all begin with E2 (neither byte is ever
// inside a character); in any other text it looks at every byte above ASCII too.
inline bool keptAlone(unsigned char byte, bool validUtf8)
{
    return byte != 0x1F && (validUtf8 ? byte != 0xE2 : byte < 0x80);
}

// The bytes of eight that ConvertExtended has to look at, each marked by its high bit: the lowest
// mark is exact.
inline uint64_t toLookAt(uint64_t word, bool validUtf8)
{
    return zeroBytes(word ^ (0x1F * Ones)) | (validUtf8 ? zeroBytes(word ^ (0xE2 * Ones)) : word & HighBits);
}

char* writeText(char* out, const char* text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

// Writes the line at out (where the line is, or before it in the same buffer) with
// ConvertExtended's replacements; the text goes on to textEnd, and its bytes after the line may be
// read. Eight bytes are read at a time and copied whole up to the first byte to look at (or the
// line's end), where that cannot overwrite a byte still to be read: when the line is written where
// it is, or at least eight bytes before; else the bytes before it are copied one by one. There a
// valid UTF-8 character is kept whole unless it is one of the six typographic characters, and any
// other byte is replaced as the table says (a byte of a Windows-1252 text, or a stray one). Returns
// the end of what was written.
char* replaceTypographic(std::string_view line, char* out, bool validUtf8, const char* textEnd)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(line.data());
    const unsigned char* const end = at + line.size();
    const unsigned char* const last = reinterpret_cast<const unsigned char*>(textEnd);
    for (;;) {
        uint64_t word = 0;
        uint64_t stops = 0;
        while (end - at >= 8 && (std::memcpy(&word, at, 8), stops = toLookAt(word, validUtf8)) == 0) {
            std::memcpy(out, &word, 8);
            out += 8;
            at += 8;
        }
        // The line's last bytes, fewer than eight, with the first byte after the line marked too.
        if (stops == 0 && at < end && last - at >= 8) {
            std::memcpy(&word, at, 8);
            stops = toLookAt(word, validUtf8) | (uint64_t(0x80) << (8 * (end - at)));
        }
        if (stops != 0) {
            const int kept = __builtin_ctzll(stops) / 8;
            const ptrdiff_t gap = reinterpret_cast<const char*>(at) - out;
            if (gap == 0 || gap >= 8) {
                std::memcpy(out, &word, 8);
            } else {
                for (int i = 0; i < kept; ++i)
                    out[i] = static_cast<char>(at[i]);
            }
            out += kept;
            at += kept;
        } else {
            while (at < end && keptAlone(*at, validUtf8))
                *out++ = static_cast<char>(*at++);
        }
        if (at == end)
            return out;
        const unsigned char byte = *at;
        const size_t length = byte < 0x80 ? 1 : validUtf8 ? 3 : utf8CharacterLength(at, end);
        const char* replacement = length == 3 ? characterReplacement(at, end)
            : length <= 1                     ? byteReplacement(byte)
                                              : nullptr;
        if (replacement) {
            out = writeText(out, replacement);
            at += length == 0 ? 1 : length;
        } else {
            for (size_t i = length == 0 ? 1 : length; i > 0; --i)
                *out++ = static_cast<char>(*at++);
        }
    }
}

// The line without a leading UTF-8 byte-order mark and one trailing carriage return.
std::string_view trimmed(std::string_view line)
{
    if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
        line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// The first byte that the clean-up leaves in the line (with ConvertExtended, 0x1F bytes are
// removed; no replacement is empty or a space), or -1 when it leaves none.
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
    const char* start = text.data();
    const char* const end = start + text.size();
    for (;;) {
        const char* stop = start;
        if (delimiters.size() == 1) {
            const void* found = std::memchr(start, delimiters[0], static_cast<size_t>(end - start));
            stop = found ? static_cast<const char*>(found) : end;
        } else {
            while (stop < end && !isDelimiter[static_cast<unsigned char>(*stop)])
                ++stop;
        }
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

// How many bytes the clean-up may write for the text: the text's size, or with ConvertExtended
// on a text that is not valid UTF-8, two more for each byte 0x85.
size_t mostBytes(std::string_view text, bool convertExtended, bool validUtf8)
{
    size_t size = text.size();
    if (convertExtended && !validUtf8)
        for (const char* at = text.data(), *end = at + text.size();
             (at = static_cast<const char*>(std::memchr(at, '\x85', static_cast<size_t>(end - at)))); ++at)
            size += 2;
    return size;
}

// The table of where each line begins, grown as lines are made.
struct Starts {
    StartTable table;
    size_t capacity = 0;
    size_t count = 0;

    void add(size_t start)
    {
        if (count == capacity) {
            capacity = capacity * 2 + 1024;
            uint32_t* grown = resized(table.get(), capacity);
            table.release();
            table.reset(grown);
        }
        table.get()[count++] = static_cast<uint32_t>(start);
    }
};

// Cuts the text into lines and cleans them up, writing them one after another at out and where
// each begins into starts; validUtf8 says that the text is known to be valid UTF-8. out is where
// the text's buffer begins, and the text lies at its end: every line is written at or before where
// it was read, since the buffer has room for what the text grows. Returns, in size, the number of
// bytes written.
void cutAndCleanUp(std::string_view text, bool validUtf8, CleanUp how,
    char* const out, Starts& starts, size_t& size, const std::function<void(size_t)>& halfway)
{
    char* at = out;
    auto startLine = [&] { starts.add(static_cast<size_t>(at - out)); };
    auto write = [&](std::string_view line) {
        if (how.convertExtended) {
            at = replaceTypographic(line, at, validUtf8, text.data() + text.size());
        } else {
            if (at != line.data())
                std::memmove(at, line.data(), line.size());
            at += line.size();
        }
    };
    // Whether a paragraph is being built (FixGutenburg): its lines are written one after the
    // other, joined by a space, which fits where the line end between them was.
    bool paragraph = false;
    const char* const middle = text.data() + text.size() / 2;
    bool halfPassed = false;
    forEachLine(text, how.delimiters, [&](std::string_view raw) {
        const std::string_view line = trimmed(raw);
        if (!how.joinParagraphs) {
            startLine();
            write(line);
        } else {
            const int first = firstKeptByte(line, how.convertExtended);
            if (first < 0) {
                // An empty line ends the paragraph and stays.
                paragraph = false;
                startLine();
            } else if (paragraph && first != ' ') {
                *at++ = ' ';
                write(line);
            } else {
                // An indented line starts a new paragraph, closing the one being built, or, when
                // there is none, giving an empty line.
                if (first == ' ' && !paragraph)
                    startLine();
                startLine();
                write(line);
                paragraph = true;
            }
        }
        if (!halfPassed && raw.data() + raw.size() >= middle) {
            halfPassed = true;
            halfway(starts.count);
        }
    });
    size = static_cast<size_t>(at - out);
}

}

void makeLines(TextBuffer text, size_t size, bool validUtf8, CleanUp how, DocumentLines& lines,
    const std::function<void(size_t)>& halfway)
{
    const size_t room = mostBytes(std::string_view(text.get(), size), how.convertExtended, validUtf8);
    if (room > UINT32_MAX)
        throw std::bad_alloc();
    const std::string_view from(roomToGrow(text, size, room - size), size);
    Starts starts;
    size_t written = 0;
    cutAndCleanUp(from, validUtf8, how, text.get(), starts, written, halfway);
    lines.adopt(std::move(text), written, std::move(starts.table), starts.count);
}
