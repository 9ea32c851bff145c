#include "reading/TextCleanup.h"

#include "reading/Utf8Check.h"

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

// Whether none of eight bytes is above ASCII or 0x1F: ConvertExtended keeps them all.
inline bool keptWhole(uint64_t word)
{
    constexpr uint64_t Ones = 0x0101010101010101ull;
    constexpr uint64_t HighBits = 0x8080808080808080ull;
    const uint64_t unitSeparators = word ^ (0x1F * Ones); // a zero byte where word had 0x1F
    return ((word | ((unitSeparators - Ones) & ~unitSeparators)) & HighBits) == 0;
}

char* writeText(char* out, const char* text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

// Writes the line at out (which may be where the line is, or before) with ConvertExtended's
// replacements, walking it character by character: a valid UTF-8 character is kept whole unless
// it is one of the six typographic characters, and any other byte is replaced as the table says
// (a byte of a Windows-1252 text, or a stray one). What is kept is copied in runs, between the
// replacements. Returns the end of what was written.
char* replaceTypographic(std::string_view line, char* out)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(line.data());
    const unsigned char* const end = at + line.size();
    const unsigned char* kept = at;
    auto replace = [&](const char* replacement, size_t length) {
        const size_t run = static_cast<size_t>(at - kept);
        if (out != reinterpret_cast<const char*>(kept))
            std::memmove(out, kept, run);
        out = writeText(out + run, replacement);
        at += length;
        kept = at;
    };
    while (at < end) {
        uint64_t word;
        if (end - at >= 8 && (std::memcpy(&word, at, 8), keptWhole(word))) {
            at += 8;
            continue;
        }
        // Two-byte characters (Latin accents, Cyrillic, Greek) are never replaced.
        while (end - at >= 2 && static_cast<unsigned char>(at[0] - 0xC2) < 0x1E && (at[1] & 0xC0) == 0x80)
            at += 2;
        if (at == end)
            break;
        const size_t length = utf8CharacterLength(at, end);
        const char* replacement = length == 3 ? characterReplacement(at, end)
            : length <= 1                     ? byteReplacement(*at)
                                              : nullptr;
        if (replacement)
            replace(replacement, length == 0 ? 1 : length);
        else
            at += length == 0 ? 1 : length;
    }
    const size_t run = static_cast<size_t>(end - kept);
    if (out != reinterpret_cast<const char*>(kept))
        std::memmove(out, kept, run);
    return out + run;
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

// The most lines the text can give: one per delimiter and one more, and with the paragraphs
// joined, twice that (an indented line after an empty one gives an empty line and itself).
size_t mostLines(std::string_view text, std::string_view delimiters, bool joinParagraphs)
{
    size_t count = 1;
    if (delimiters.size() == 1) {
        for (const char* at = text.data(), *end = at + text.size();
             (at = static_cast<const char*>(std::memchr(at, delimiters[0], static_cast<size_t>(end - at)))); ++at)
            ++count;
    } else {
        for (char c : text)
            count += delimiters.find(c) != std::string_view::npos ? 1 : 0;
    }
    return joinParagraphs ? 2 * count : count;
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

template <class T>
T* obtain(size_t count)
{
    void* bytes = std::malloc(count > 0 ? count * sizeof(T) : 1);
    if (!bytes)
        throw std::bad_alloc();
    return static_cast<T*>(bytes);
}

// Cuts the text into lines and cleans them up, writing them one after another at out and where
// each begins into starts (room for mostLines). out may be the text itself: every line is
// written at or before where it was read, when no line grows. Returns the number of lines and,
// in size, of bytes written.
size_t cutAndCleanUp(std::string_view text, std::string_view delimiters, CleanUp how, char* const out,
    uint32_t* starts, size_t& size, const std::function<void(size_t)>& halfway)
{
    char* at = out;
    size_t count = 0;
    auto startLine = [&] { starts[count++] = static_cast<uint32_t>(at - out); };
    auto write = [&](std::string_view line) {
        if (how.convertExtended) {
            at = replaceTypographic(line, at);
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
    forEachLine(text, delimiters, [&](std::string_view raw) {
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
            halfway(count);
        }
    });
    size = static_cast<size_t>(at - out);
    return count;
}

// The lines of a text in a buffer of their own, cut at the delimiters.
DocumentLines cutCopy(std::string_view text, std::string_view delimiters, CleanUp how)
{
    const size_t room = mostBytes(text, how.convertExtended, false);
    if (room > UINT32_MAX)
        throw std::bad_alloc();
    TextBuffer out(obtain<char>(room));
    StartTable starts(obtain<uint32_t>(mostLines(text, delimiters, how.joinParagraphs)));
    size_t size = 0;
    const size_t count = cutAndCleanUp(text, delimiters, how, out.get(), starts.get(), size, [](size_t) {});
    DocumentLines lines;
    lines.adopt(std::move(out), size, std::move(starts), count);
    return lines;
}

void append(const DocumentLines& made, std::vector<std::string>& lines)
{
    for (std::string_view line : made)
        lines.emplace_back(line);
}

}

void makeLines(TextBuffer text, size_t size, bool validUtf8, CleanUp how, DocumentLines& lines,
    const std::function<void(size_t)>& halfway)
{
    const std::string_view view(text.get(), size);
    const size_t room = mostBytes(view, how.convertExtended, validUtf8);
    if (room > UINT32_MAX)
        throw std::bad_alloc();
    // The table's pages that the lines do not reach are never touched, and so never take memory.
    StartTable starts(obtain<uint32_t>(mostLines(view, "\n", how.joinParagraphs)));
    const std::string_view from(roomToGrow(text, size, room - size), size);
    size_t written = 0;
    const size_t count = cutAndCleanUp(from, "\n", how, text.get(), starts.get(), written, halfway);
    lines.adopt(std::move(text), written, std::move(starts), count);
}

void splitLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters)
{
    append(cutCopy(text, delimiters, CleanUp { convertExtended, false }), lines);
}

void splitAndJoinLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters)
{
    append(cutCopy(text, delimiters, CleanUp { convertExtended, true }), lines);
}

void joinParagraphs(std::vector<std::string>& lines)
{
    std::vector<std::string> output;
    std::string paragraph;
    for (const std::string& line : lines) {
        if (line.empty()) {
            if (!paragraph.empty())
                output.push_back(std::move(paragraph));
            paragraph.clear();
            output.emplace_back();
            continue;
        }
        if (line[0] == ' ') {
            output.push_back(std::move(paragraph));
            paragraph.clear();
        }
        if (!paragraph.empty())
            paragraph += ' ';
        paragraph += line;
    }
    if (!paragraph.empty())
        output.push_back(std::move(paragraph));
    lines.swap(output);
}
