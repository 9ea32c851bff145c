#pragma once

#include "reading/Document.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A place of the book kept by the reader: the top of a page and a name to know it by, the first
// words of that page.
struct Bookmark {
    TextPos top;
    std::string name;

    bool operator==(const Bookmark& other) const { return top == other.top && name == other.name; }
};

// How adding a bookmark ended.
enum class BookmarkAdded { Added, AlreadyKept, ListFull };

// The bookmarks of one book, in book order (by line, then offset), each page top at most once, at
// most MaxCount of them. A full list refuses new bookmarks rather than dropping one the reader
// chose: the list is kept in book order, so no bookmark is "the oldest", and a silent loss would be
// found only when the place is looked for.
//
// Stored as text, one bookmark a line, in book order: the line number, a space, the byte offset
// into that line, a space, the name, a line feed ("12 340 It was the best of times\n"). Numbers
// are plain decimal without signs or leading zeros; a name is UTF-8 without control characters
// and at most MaxNameBytes bytes. An empty file is an empty list.
class BookmarkList {
public:
    static constexpr size_t MaxCount = 300;
    // At most this many characters of the page make a name, and a name takes at most this many
    // bytes (four for each character at the most).
    static constexpr size_t MaxNameCharacters = 40;
    static constexpr size_t MaxNameBytes = 4 * MaxNameCharacters;
    // The most a stored list can take: every line at its longest.
    static constexpr size_t MaxFileBytes = MaxCount * (10 + 1 + 10 + 1 + MaxNameBytes + 1);

    const std::vector<Bookmark>& entries() const { return m_entries; }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    // Puts the bookmark at its place in book order, unless a bookmark with the same top is kept
    // already or the list is full.
    BookmarkAdded add(const Bookmark& bookmark);
    // Removes the entry at the index (nothing when there is none).
    void remove(size_t index);

    // The stored form of the list, and the list of a stored form. A text that is not exactly such
    // a form (a line without its numbers, a number out of range, a control character or invalid
    // UTF-8 in a name, entries out of order or twice, too many, no line feed at its end) gives no
    // list at all: a damaged file is never half used.
    std::string text() const;
    static std::optional<BookmarkList> fromText(std::string_view text);

private:
    std::vector<Bookmark> m_entries;
};

// The name of a bookmark at the page top: the first words of the text from there on, across
// lines, with runs of spaces, tabs and line ends made one space and every other control character
// left out, at most MaxNameCharacters characters. A longer text is cut after its last whole word
// that fits (or after the last whole character where one word fills the name) and ends with "…".
// Bytes that are no valid UTF-8 are left out. Empty at or after the end of the document.
std::string bookmarkName(const DocumentLines& lines, const TextPos& top);

// The bookmark of the page with this top, named by bookmarkName. A top after the end of a line
// (an offset beyond its length) is kept as the start of the next line, the same place written as
// the start of every other line is, so that a place is kept once however a page reached it.
Bookmark bookmarkAt(const DocumentLines& lines, const TextPos& top);
