#include "reading/TextCleanup.h"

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

bool isExtended(char c)
{
    for (const Replacement& replacement : ExtendedCharacters)
        if (c == replacement.byte)
            return true;
    return false;
}

// The replacements of the table never produce a byte that a later row replaces, so replacing
// every byte by its row's text in one walk gives what the rows applied one after the other give.
void appendConverted(std::string& out, std::string_view line)
{
    for (char c : line) {
        const Replacement* found = nullptr;
        for (const Replacement& replacement : ExtendedCharacters)
            if (c == replacement.byte)
                found = &replacement;
        if (found)
            out += found->text;
        else
            out += c;
    }
}

// One line as it leaves the clean-up, as a view of the text: without a leading byte-order mark
// and without one trailing carriage return. Whether the typographic characters still need
// replacing is told by needsConversion.
std::string_view trimmedLine(std::string_view line, bool convertExtended, bool& needsConversion)
{
    if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
        line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    needsConversion = false;
    if (convertExtended)
        for (char c : line)
            if (isExtended(c)) {
                needsConversion = true;
                break;
            }
    return line;
}

// Appends the cleaned line to out.
void appendClean(std::string& out, std::string_view line, bool convertExtended)
{
    bool needsConversion = false;
    line = trimmedLine(line, convertExtended, needsConversion);
    if (needsConversion)
        appendConverted(out, line);
    else
        out.append(line.data(), line.size());
}

// Calls take(line) for every line of the text, cut at delimiter runs, before the clean-up.
template <class Take>
void forEachLine(std::string_view text, std::string_view delimiters, Take take)
{
    const size_t none = std::string_view::npos;
    size_t start = 0;
    size_t end = text.find_first_of(delimiters);
    while (start != none || end != none) {
        take(end == none ? text.substr(start) : text.substr(start, end - start));
        // A run of delimiters is one separator: the next line starts after the whole run.
        start = end == none ? none : text.find_first_not_of(delimiters, end);
        end = start == none ? none : text.find_first_of(delimiters, start);
    }
}

// The lines with the paragraphs re-joined, built as the lines arrive.
class ParagraphJoiner {
public:
    explicit ParagraphJoiner(std::vector<std::string>& output) : m_output(output) {}

    // Adds one cleaned line; its typographic characters are replaced first when needsConversion
    // is set (removing 0x1F bytes may empty a line or leave a space at its start).
    void add(std::string_view line, bool needsConversion)
    {
        if (needsConversion) {
            m_converted.clear();
            appendConverted(m_converted, line);
            line = m_converted;
        }
        if (line.empty()) {
            if (!m_paragraph.empty())
                finishParagraph();
            m_output.emplace_back();
            return;
        }
        if (line[0] == ' ') {
            // An indented line starts a new paragraph, closing the one being built even when
            // it is empty.
            finishParagraph();
        }
        if (!m_paragraph.empty())
            m_paragraph += ' ';
        m_paragraph.append(line.data(), line.size());
    }

    void finish()
    {
        if (!m_paragraph.empty())
            finishParagraph();
    }

private:
    void finishParagraph()
    {
        // A paragraph grown piece by piece may hold much more memory than its text needs.
        if (m_paragraph.capacity() > m_paragraph.size() + m_paragraph.size() / 8 + 32)
            m_paragraph.shrink_to_fit();
        m_output.push_back(std::move(m_paragraph));
        m_paragraph = std::string();
    }

    std::vector<std::string>& m_output;
    std::string m_paragraph;
    std::string m_converted;
};

}

void splitLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters)
{
    forEachLine(text, delimiters, [&](std::string_view raw) {
        lines.emplace_back();
        appendClean(lines.back(), raw, convertExtended);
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
    forEachLine(text, delimiters, [&](std::string_view raw) {
        bool needsConversion = false;
        std::string_view line = trimmedLine(raw, convertExtended, needsConversion);
        joiner.add(line, needsConversion);
    });
    joiner.finish();
}
