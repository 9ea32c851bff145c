#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A position in the document: a line index and a byte offset into that line. Lines from the
// number of lines upward are virtual blank lines after the end; an offset of length + 1 is the
// same place as the start of the next line.
struct TextPos {
    int32_t line = 0;
    int32_t offset = 0;

    bool operator==(const TextPos& other) const { return line == other.line && offset == other.offset; }
    bool operator!=(const TextPos& other) const { return !(*this == other); }
};

// The document being read: its logical lines and the two reading positions.
class Document {
public:
    std::vector<std::string> lines;
    // After a forward drawing: where the next page begins. After a backward drawing: the page top.
    TextPos drawPos;
    // After a forward drawing: the page top. After a backward drawing: the position after the
    // last row shown.
    TextPos anchorPos;
};
