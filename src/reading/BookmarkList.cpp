#include "reading/BookmarkList.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <cstdint>

namespace {

bool before(const TextPos& a, const TextPos& b)
{
    return a.line < b.line || (a.line == b.line && a.offset < b.offset);
}

// Control characters: C0, DEL and C1. None of them belongs in a name shown on one row.
bool isControl(uint32_t character)
{
    return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

bool isBlank(uint32_t character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

// Reads a number of the stored form at the position: "0" or digits without a leading zero, at most
// the largest 32-bit signed number. Moves the position past it.
std::optional<int32_t> readNumber(std::string_view text, size_t& at)
{
    const size_t start = at;
    int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        if (value > INT32_MAX)
            return std::nullopt;
        ++at;
    }
    if (at == start || (text[start] == '0' && at - start > 1))
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// Whether the name could have been stored: well-formed UTF-8 without control characters, not too
// long.
bool isStorableName(std::string_view name)
{
    if (name.size() > BookmarkList::MaxNameBytes || !isValidUtf8(name))
        return false;
    for (size_t at = 0; at < name.size();) {
        size_t length = 0;
        if (isControl(decodeCharacter(name, at, length)))
            return false;
        at += length;
    }
    return true;
}

// How far the name looks into the text after the page top: a page of nothing but blanks or
// control characters must not make adding a bookmark read the whole book.
constexpr size_t NameScanBytes = 16 * 1024;

}

BookmarkAdded BookmarkList::add(const Bookmark& bookmark)
{
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), bookmark.top,
        [](const Bookmark& entry, const TextPos& top) { return before(entry.top, top); });
    if (at != m_entries.end() && at->top == bookmark.top)
        return BookmarkAdded::AlreadyKept;
    if (m_entries.size() >= MaxCount)
        return BookmarkAdded::ListFull;
    m_entries.insert(at, bookmark);
    return BookmarkAdded::Added;
}

void BookmarkList::remove(size_t index)
{
    if (index < m_entries.size())
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string BookmarkList::text() const
{
    std::string text;
    for (const Bookmark& entry : m_entries)
        text += std::to_string(entry.top.line) + " " + std::to_string(entry.top.offset) + " " + entry.name + "\n";
    return text;
}

std::optional<BookmarkList> BookmarkList::fromText(std::string_view text)
{
    BookmarkList list;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos || list.m_entries.size() >= MaxCount)
            return std::nullopt;
        Bookmark entry;
        const std::optional<int32_t> line = readNumber(text, at);
        if (!line || text[at] != ' ')
            return std::nullopt;
        ++at;
        const std::optional<int32_t> offset = readNumber(text, at);
        if (!offset || text[at] != ' ')
            return std::nullopt;
        ++at;
        entry.top = TextPos { *line, *offset };
        entry.name = std::string(text.substr(at, end - at));
        if (!isStorableName(entry.name))
            return std::nullopt;
        if (!list.m_entries.empty() && !before(list.m_entries.back().top, entry.top))
            return std::nullopt;
        list.m_entries.push_back(std::move(entry));
        at = end + 1;
    }
    return list;
}

std::string bookmarkName(const DocumentLines& lines, const TextPos& top)
{
    // The characters of the name, each as its UTF-8 bytes, with blanks made single spaces; one
    // more than fit tells that the text goes on.
    std::vector<std::string> characters;
    bool blankPending = false;
    size_t scanned = 0;
    size_t line = top.line < 0 ? 0 : static_cast<size_t>(top.line);
    size_t offset = top.offset < 0 ? 0 : static_cast<size_t>(top.offset);
    for (; line < lines.size() && characters.size() <= BookmarkList::MaxNameCharacters && scanned < NameScanBytes;
         ++line, offset = 0) {
        const std::string_view text = lines[line];
        // A line end counts as a byte looked at, so that a run of empty lines is bounded too.
        ++scanned;
        if (offset > text.size())
            continue;
        // The end of a line parts words as a space does.
        if (offset == 0)
            blankPending = true;
        for (size_t at = offset; at < text.size() && characters.size() <= BookmarkList::MaxNameCharacters
             && scanned < NameScanBytes;) {
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
            const size_t length = utf8CharacterLength(bytes + at, bytes + text.size());
            if (length == 0) {
                ++at;
                ++scanned;
                continue;
            }
            size_t decoded = 0;
            const uint32_t character = decodeCharacter(text, at, decoded);
            if (isBlank(character)) {
                blankPending = true;
            } else if (!isControl(character)) {
                if (blankPending && !characters.empty() && characters.size() < BookmarkList::MaxNameCharacters)
                    characters.push_back(" ");
                blankPending = false;
                characters.emplace_back(text.substr(at, length));
            }
            at += length;
            scanned += length;
        }
    }

    size_t keep = characters.size();
    const bool cut = keep > BookmarkList::MaxNameCharacters;
    if (cut) {
        // Room for the "…" at the end: cut after the last whole word that fits, or inside the
        // only word when there is none before it.
        keep = BookmarkList::MaxNameCharacters - 1;
        if (characters[keep] != " ") {
            size_t space = keep;
            while (space > 0 && characters[space - 1] != " ")
                --space;
            if (space > 0)
                keep = space - 1;
        }
        while (keep > 0 && characters[keep - 1] == " ")
            --keep;
    }
    std::string name;
    for (size_t i = 0; i < keep; ++i)
        name += characters[i];
    if (cut)
        name += "\u2026";
    return name;
}

Bookmark bookmarkAt(const DocumentLines& lines, const TextPos& top)
{
    Bookmark bookmark { top, std::string() };
    if (top.line >= 0 && static_cast<size_t>(top.line) + 1 < lines.size() && top.offset > 0
        && static_cast<size_t>(top.offset) > lines[static_cast<size_t>(top.line)].size())
        bookmark.top = TextPos { top.line + 1, 0 };
    bookmark.name = bookmarkName(lines, bookmark.top);
    return bookmark;
}
