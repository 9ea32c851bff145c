#include "reading/TextCleanup.h"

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

void replaceEverywhere(std::string& line, char byte, const std::string& replacement)
{
    if (line.find(byte) == std::string::npos)
        return;
    std::string result;
    result.reserve(line.size() + line.size() / 4);
    for (char c : line) {
        if (c == byte)
            result += replacement;
        else
            result += c;
    }
    line.swap(result);
}

// One line as it leaves the clean-up: without a leading byte-order mark, without one trailing
// carriage return, and with the typographic characters replaced when asked.
void cleanLine(std::string& line, bool convertExtended)
{
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0)
        line.erase(0, 3);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (convertExtended)
        for (const Replacement& replacement : ExtendedCharacters)
            replaceEverywhere(line, replacement.byte, replacement.text);
}

}

void splitLines(bool convertExtended, const std::string& text, std::vector<std::string>& lines,
    const std::string& delimiters)
{
    const size_t none = std::string::npos;
    size_t start = 0;
    size_t end = text.find_first_of(delimiters);
    while (start != none || end != none) {
        std::string line = end == none ? text.substr(start) : text.substr(start, end - start);
        cleanLine(line, convertExtended);
        lines.push_back(std::move(line));
        // A run of delimiters is one separator: the next line starts after the whole run.
        start = end == none ? none : text.find_first_not_of(delimiters, end);
        end = start == none ? none : text.find_first_of(delimiters, start);
    }
}

void joinParagraphs(std::vector<std::string>& lines)
{
    std::vector<std::string> output;
    std::string paragraph;
    for (const std::string& line : lines) {
        if (line.empty()) {
            if (!paragraph.empty()) {
                output.push_back(paragraph);
                paragraph.clear();
            }
            output.emplace_back();
            continue;
        }
        if (line[0] == ' ') {
            // An indented line starts a new paragraph, closing the one being built even when
            // it is empty.
            output.push_back(paragraph);
            paragraph.clear();
        }
        if (paragraph.empty())
            paragraph = line;
        else {
            paragraph += ' ';
            paragraph += line;
        }
    }
    if (!paragraph.empty())
        output.push_back(paragraph);
    lines.swap(output);
}
