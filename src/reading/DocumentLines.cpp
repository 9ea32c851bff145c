/*
 * Stores a document's lines as one block of text plus a table of 32-bit start offsets, filled
 * either whole by handing over finished buffers or line by line with doubling capacity. Each
 * change ends in a new generation number, which makes measurements kept for the old lines stale.
 */
#include "reading/Document.h"

#include <algorithm>
#include <cstring>
#include <new>

const char* roomToGrow(TextBuffer& text, size_t size, size_t more)
{
    if (more == 0)
        return text.get();
    // True only when the sum wraps around size_t.
    if (size + more < size)
        throw std::bad_alloc();
    resize(text, size + more);
    // The ranges may overlap, hence memmove: 10 bytes with 4 more move from 0–9 to 4–13.
    std::memmove(text.get() + more, text.get(), size);
    return text.get() + more;
}

void DocumentLines::adopt(TextBuffer text, size_t size, StartTable starts, size_t count)
{
    clear();
    if (count == 0)
        return;
    // Shrinking in place: the allocator gives the rest back without copying what is kept.
    m_text.reset(resized(text.release(), size));
    m_starts.reset(resized(starts.release(), count));
    m_size = size;
    m_count = count;
    m_textCapacity = size;
    m_startCapacity = count;
    touch();
}

void DocumentLines::clear()
{
    m_text.reset();
    m_starts.reset();
    m_size = m_count = m_textCapacity = m_startCapacity = 0;
    touch();
}

TextBuffer DocumentLines::takeText()
{
    // Moved out first, since clear would free it; clear also zeroes textBytes(), so callers must
    // read that beforehand.
    TextBuffer text = std::move(m_text);
    clear();
    return text;
}

void DocumentLines::push_back(std::string_view line)
{
    // Starts are stored in 32 bits, so the whole text must stay within UINT32_MAX bytes.
    if (m_size + line.size() > UINT32_MAX)
        throw std::bad_alloc();
    if (m_size + line.size() > m_textCapacity) {
        const size_t capacity = std::max(2 * m_textCapacity, m_size + line.size());
        m_text.reset(resized(m_text.release(), capacity));
        m_textCapacity = capacity;
    }
    if (m_count == m_startCapacity) {
        const size_t capacity = std::max<size_t>(2 * m_startCapacity, 16);
        m_starts.reset(resized(m_starts.release(), capacity));
        m_startCapacity = capacity;
    }
    if (!line.empty())
        std::memcpy(m_text.get() + m_size, line.data(), line.size());
    // The start is the size before this line is added: "ab", "" and "c" give 0, 2, 2.
    m_starts.get()[m_count++] = static_cast<uint32_t>(m_size);
    m_size += line.size();
    touch();
}

DocumentLines& DocumentLines::operator=(const std::vector<std::string>& lines)
{
    // Built aside, so running out of memory while appending leaves this list as it was.
    DocumentLines made;
    for (const std::string& line : lines)
        made.push_back(line);
    assign(made);
    return *this;
}

void DocumentLines::assign(const DocumentLines& other)
{
    // This frees the own buffers before other is read, so other must be a different list;
    // operator= checks that.
    clear();
    if (other.m_count == 0)
        return;
    m_text.reset(resized<char>(nullptr, other.m_size));
    m_starts.reset(resized<uint32_t>(nullptr, other.m_count));
    // Lines that are all empty have starts but no text.
    if (other.m_size > 0)
        std::memcpy(m_text.get(), other.m_text.get(), other.m_size);
    std::memcpy(m_starts.get(), other.m_starts.get(), other.m_count * sizeof(uint32_t));
    m_size = m_textCapacity = other.m_size;
    m_count = m_startCapacity = other.m_count;
    touch();
}

DocumentLines::operator std::vector<std::string>() const
{
    std::vector<std::string> lines;
    lines.reserve(m_count);
    for (std::string_view line : *this)
        lines.emplace_back(line);
    return lines;
}

bool operator==(const DocumentLines& lines, const std::vector<std::string>& other)
{
    if (lines.size() != other.size())
        return false;
    for (size_t i = 0; i < other.size(); ++i)
        if (lines[i] != other[i])
            return false;
    return true;
}
