#include "reading/TextCleanup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The Windows-1252 typographic characters and their plain replacements, applied in this order.
struct Replacement {
    char byte;
    const char* text;
};
const Replacement ExtendedCharacters[] = {
    { '\x91', "'" },
    { '\x92', "'" },
    { '\x93', "\"" },
    { '\x94', "\"" },
    { '\x97', "-" },
    { '\x85', "..." },
    { '\x1F', "" },
};

// For every byte, the row of the table that replaces it plus 1, or 0 when it stays.
struct ReplacementTable {
    unsigned char row[256] = {};
    ReplacementTable()
    {
        for (size_t i = 0; i < sizeof ExtendedCharacters / sizeof ExtendedCharacters[0]; ++i)
            row[static_cast<unsigned char>(ExtendedCharacters[i].byte)] = static_cast<unsigned char>(i + 1);
    }
};
const ReplacementTable Replacements;

// Whether any of the eight bytes of the word may be one of the table's bytes: those are all
// 0x80 or above except 0x1F, below 0x20. Plain text passes eight bytes at a time; a word that may
// hold one (also by a false alarm of the arithmetic) is then looked at byte by byte.
bool mayHoldReplaced(uint64_t word)
{
    const uint64_t ones = 0x0101010101010101ull;
    return ((word | (word - 0x20 * ones)) & (0x80 * ones)) != 0;
}

// Appends the line with its typographic characters replaced (when convertExtended is on). The
// replacements of the table never produce a byte that a later row replaces, so replacing every
// byte by its row's text in one walk gives what the rows applied one after the other give.
void appendConverted(std::string& out, std::string_view line, bool convertExtended)
{
    if (!convertExtended) {
        out.append(line.data(), line.size());
        return;
    }
    size_t runStart = 0;
    size_t i = 0;
    while (i < line.size()) {
        if (i + 8 <= line.size()) {
            uint64_t word;
            std::memcpy(&word, line.data() + i, 8);
            if (!mayHoldReplaced(word)) {
                i += 8;
                continue;
            }
        }
        size_t stop = std::min(i + 8, line.size());
        for (; i < stop; ++i) {
            unsigned char row = Replacements.row[static_cast<unsigned char>(line[i])];
            if (row == 0)
                continue;
            out.append(line.data() + runStart, i - runStart);
            out += ExtendedCharacters[row - 1].text;
            runStart = i + 1;
        }
    }
    out.append(line.data() + runStart, line.size() - runStart);
}

// One line as it leaves the clean-up but before the replacements, as a view of the text: without
// a leading byte-order mark and without one trailing carriage return.
std::string_view trimmedLine(std::string_view line)
{
    if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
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

// The lines with the paragraphs re-joined, built as the lines arrive.
class ParagraphJoiner {
public:
    explicit ParagraphJoiner(std::vector<std::string>& output) : m_output(output) {}

    // Adds one line, already without its byte-order mark and carriage return; its typographic
    // characters are replaced on the way when convertExtended is on.
    void add(std::string_view line, bool convertExtended)
    {
        int first = firstKeptByte(line, convertExtended);
        if (first < 0) {
            if (!m_paragraph.empty())
                finishParagraph();
            m_output.emplace_back();
            return;
        }
        if (first == ' ') {
            // An indented line starts a new paragraph, closing the one being built even when
            // it is empty.
            finishParagraph();
        }
        if (!m_paragraph.empty())
            m_paragraph += ' ';
        appendConverted(m_paragraph, line, convertExtended);
    }

    void finish()
    {
        if (!m_paragraph.empty())
            finishParagraph();
    }

private:
    // The paragraph is built in a buffer that keeps its memory from one paragraph to the next,
    // and leaves it as a copy of exactly its size; a very large paragraph leaves with the buffer
    // itself (trimmed to its size), so that it is never held twice.
    void finishParagraph()
    {
        if (m_paragraph.size() < LargeParagraph) {
            m_output.emplace_back(m_paragraph);
            m_paragraph.clear();
            return;
        }
        m_paragraph.shrink_to_fit();
        m_output.push_back(std::move(m_paragraph));
        m_paragraph = std::string();
    }

    static constexpr size_t LargeParagraph = 1 << 16;
    std::vector<std::string>& m_output;
    std::string m_paragraph;
};

}

void splitLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters)
{
    forEachLine(text, delimiters, [&](std::string_view raw) {
        lines.emplace_back();
        appendConverted(lines.back(), trimmedLine(raw), convertExtended);
    });
}

void joinParagraphs(std::vector<std::string>& lines)
{
    std::vector<std::string> output;
    ParagraphJoiner joiner(output);
    for (const std::string& line : lines)
        joiner.add(line, false);
    joiner.finish();
    lines.swap(output);
}

void splitAndJoinLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters)
{
    ParagraphJoiner joiner(lines);
    forEachLine(text, delimiters, [&](std::string_view raw) { joiner.add(trimmedLine(raw), convertExtended); });
    joiner.finish();
}
