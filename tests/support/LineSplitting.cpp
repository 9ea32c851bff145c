/*
 * Runs the program's own makeLines on a private copy of a text, and holds a plain line-by-line
 * paragraph joiner to compare it with. Both splitting functions go through cutCopy and differ only
 * in the join flag they pass.
 */
#include "LineSplitting.h"

#include "reading/Document.h"
#include "reading/TextCleanup.h"

#include <cstring>

namespace testing_support {

namespace {

// The lines of a copy of the text, cut as asked; the text is not known to be valid UTF-8.
void cutCopy(std::string_view text, CleanUp how, std::vector<std::string>& lines)
{
    // makeLines takes the buffer over, so the caller's text is copied first; the resulting lines
    // are copied into strings before made goes.
    TextBuffer copy(resized<char>(nullptr, text.size()));
    std::memcpy(copy.get(), text.data(), text.size());
    DocumentLines made;
    makeLines(std::move(copy), text.size(), false, how, made, [](size_t) {});
    for (std::string_view line : made)
        lines.emplace_back(line);
}

}

void splitLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters)
{
    cutCopy(text, CleanUp { convertExtended, false, delimiters }, lines);
}

void splitAndJoinLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters)
{
    cutCopy(text, CleanUp { convertExtended, true, delimiters }, lines);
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
            // The paragraph is pushed even when empty, so "", " b" gives "", "", " b", while "a",
            // " b", "c" gives "a", " b c".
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

}
