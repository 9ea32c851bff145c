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

// The logical lines of a document. They can be replaced, swapped, emptied and appended to, but
// not changed in place: every change gives the list a new generation number, never used before by
// any list, so that what was measured for the lines of one generation (the row breaks of the
// page composition) is known to be stale once the lines change.
class DocumentLines {
public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::vector<std::string>::size_type;
    using reference = const std::string&;
    using const_reference = const std::string&;

    DocumentLines() : m_generation(nextGeneration()) {}
    DocumentLines(const DocumentLines& other) : m_lines(other.m_lines), m_generation(nextGeneration()) {}
    DocumentLines& operator=(const DocumentLines& other)
    {
        m_lines = other.m_lines;
        touch();
        return *this;
    }
    DocumentLines& operator=(std::vector<std::string> lines)
    {
        m_lines = std::move(lines);
        touch();
        return *this;
    }

    void swap(std::vector<std::string>& other)
    {
        m_lines.swap(other);
        touch();
    }
    void clear()
    {
        m_lines.clear();
        touch();
    }
    // Empties the list and gives its memory back.
    void release()
    {
        std::vector<std::string>().swap(m_lines);
        touch();
    }
    void push_back(std::string line)
    {
        m_lines.push_back(std::move(line));
        touch();
    }

    size_type size() const { return m_lines.size(); }
    bool empty() const { return m_lines.empty(); }
    const std::string& operator[](size_type index) const { return m_lines[index]; }
    const std::string& front() const { return m_lines.front(); }
    const std::string& back() const { return m_lines.back(); }
    const_iterator begin() const { return m_lines.begin(); }
    const_iterator end() const { return m_lines.end(); }
    operator const std::vector<std::string>&() const { return m_lines; }

    // Changes with every change of the lines.
    uint64_t generation() const { return m_generation; }

    friend bool operator==(const DocumentLines& lines, const std::vector<std::string>& other) { return lines.m_lines == other; }
    friend bool operator==(const std::vector<std::string>& other, const DocumentLines& lines) { return lines.m_lines == other; }
    friend bool operator!=(const DocumentLines& lines, const std::vector<std::string>& other) { return lines.m_lines != other; }

private:
    static uint64_t nextGeneration()
    {
        static uint64_t last = 0;
        return ++last;
    }
    void touch() { m_generation = nextGeneration(); }

    std::vector<std::string> m_lines;
    uint64_t m_generation;
};

// The document being read: its logical lines and the two reading positions.
class Document {
public:
    DocumentLines lines;
    // After a forward drawing: where the next page begins. After a backward drawing: the page top.
    TextPos drawPos;
    // After a forward drawing: the page top. After a backward drawing: the position after the
    // last row shown.
    TextPos anchorPos;
};
