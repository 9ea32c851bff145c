#pragma once

#include "reading/LineBreaks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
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

// Memory from malloc, given back with free: the loader makes the text in such a buffer and then
// shrinks it in place with realloc, which never needs a second copy.
struct FreeMemory {
    void operator()(void* bytes) const { std::free(bytes); }
};
using TextBuffer = std::unique_ptr<char, FreeMemory>;
using StartTable = std::unique_ptr<uint32_t, FreeMemory>;

// realloc that throws std::bad_alloc when the memory cannot be had (the block then stays as it
// was); a count of 0 keeps one byte, since realloc would free the block.
template <class T>
T* resized(T* items, size_t count)
{
    void* bytes = std::realloc(items, count > 0 ? count * sizeof(T) : 1);
    if (!bytes)
        throw std::bad_alloc();
    return static_cast<T*>(bytes);
}

// The same for a text buffer, which keeps its bytes when the memory cannot be had.
inline void resize(TextBuffer& text, size_t size)
{
    char* const bytes = resized(text.get(), size);
    text.release();
    text.reset(bytes);
}

// Makes room for a text of size bytes to grow by more bytes where it is: the buffer is enlarged
// and the text moved to its end, so that what it becomes can be written from the buffer's start,
// each byte at or before where it was read as long as the whole grows by no more. Returns where
// the text now begins. Memory that cannot be had throws std::bad_alloc.
const char* roomToGrow(TextBuffer& text, size_t size, size_t more);

// The logical lines of a document, all in one buffer, one after the other, with a table of where
// each begins: a line is the bytes from its start to the next line's start (the last one to the
// end of the text), so a line costs four bytes beside its own.
//
// The lines can be replaced, emptied and appended to, but not changed in place: every change gives
// the list a new generation number, never used before by any list, so that what was measured for
// the lines of one generation (the row breaks of the page composition) is known to be stale once
// the lines change.
class DocumentLines {
public:
    using value_type = std::string_view;
    using size_type = size_t;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator(const DocumentLines* lines, size_t index) : m_lines(lines), m_index(index) {}
        std::string_view operator*() const { return (*m_lines)[m_index]; }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }

    private:
        const DocumentLines* m_lines;
        size_t m_index;
    };
    using iterator = const_iterator;

    DocumentLines() : m_generation(nextGeneration()) {}
    DocumentLines(const DocumentLines& other) : m_generation(nextGeneration()) { assign(other); }
    DocumentLines& operator=(const DocumentLines& other)
    {
        if (this != &other)
            assign(other);
        return *this;
    }
    DocumentLines& operator=(const std::vector<std::string>& lines);

    // Takes over a text of size bytes and the table of where its count lines begin (ascending,
    // the first at 0); both may be larger than they need to be, and are shrunk. With no lines the
    // text is given back.
    void adopt(TextBuffer text, size_t size, StartTable starts, size_t count);

    // Empties the list and gives its memory back.
    void clear();
    // Empties the list and gives its text buffer (of textBytes() bytes) to the caller, to be used
    // again.
    TextBuffer takeText();
    void release() { clear(); }
    void push_back(std::string_view line);

    size_type size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    std::string_view operator[](size_type index) const
    {
        const uint32_t* starts = m_starts.get();
        const size_t end = index + 1 < m_count ? starts[index + 1] : m_size;
        return std::string_view(m_text.get() + starts[index], end - starts[index]);
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[m_count - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_count); }
    // The bytes of all lines together.
    size_t textBytes() const { return m_size; }
    // Where a line begins among those bytes (the lines lie one after the other).
    size_t startOf(size_type index) const { return m_starts.get()[index]; }
    // The line that holds the byte: the last line that begins at or before it, so that of empty
    // lines sharing their start with the next one, the line that holds bytes is taken. The list
    // must not be empty.
    size_type lineAtByte(size_t byte) const
    {
        const uint32_t* starts = m_starts.get();
        const uint32_t* after = std::upper_bound(starts, starts + m_count, byte);
        return static_cast<size_type>(after - starts) - 1;
    }
    operator std::vector<std::string>() const;

    // Changes with every change of the lines.
    uint64_t generation() const { return m_generation; }

    friend bool operator==(const DocumentLines& lines, const std::vector<std::string>& other);
    friend bool operator==(const std::vector<std::string>& other, const DocumentLines& lines) { return lines == other; }
    friend bool operator!=(const DocumentLines& lines, const std::vector<std::string>& other) { return !(lines == other); }

private:
    static uint64_t nextGeneration()
    {
        static uint64_t last = 0;
        return ++last;
    }
    void touch() { m_generation = nextGeneration(); }
    void assign(const DocumentLines& other);

    TextBuffer m_text;
    size_t m_size = 0;
    StartTable m_starts;
    size_t m_count = 0;
    // The lines that fit before the buffers must grow, for lines appended one by one.
    size_t m_textCapacity = 0;
    size_t m_startCapacity = 0;
    uint64_t m_generation;
};

// A chapter heading found in the document's lines (ChapterFinder.h): the text the contents show
// for it and where it stands.
struct Chapter {
    std::string title;
    TextPos place;
};

// The chapters found in the lines of one generation (DocumentLines::generation); generation 0,
// which no lines have, until they are looked for.
struct FoundChapters {
    uint64_t generation = 0;
    std::vector<Chapter> chapters;
};

// The document being read: its logical lines, the two reading positions, the row breaks of its
// lines remembered between pages and the chapters found in it.
class Document {
public:
    DocumentLines lines;
    // Made for the lines as they are now, for the font and the text width they were made with;
    // they forget themselves when any of these changes.
    LineBreakCache rowBreaks;
    // After a forward drawing: where the next page begins. After a backward drawing: the page top.
    TextPos drawPos;
    // After a forward drawing: the page top. After a backward drawing: the position after the
    // last row shown.
    TextPos anchorPos;
    // Looked for the first time the contents are shown, and kept until another document is loaded.
    FoundChapters chapters;
};
