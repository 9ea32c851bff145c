#include "reading/LineBreaks.h"

#include "reading/BreakOpportunities.h"
#include "reading/Document.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>

namespace {

// A letter the font cannot measure counts as one pixel wide, so that the divisions stay defined.
int letterWidth(TextMeasurer& measurer, const char* letter)
{
    int width = measurer.width(letter);
    return width > 0 ? width : 1;
}

// The last space at or before position last, searched back to first; npos when there is none.
size_t lastSpace(std::string_view text, size_t first, size_t last)
{
    const void* found = memrchr(text.data() + first, ' ', last - first + 1);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

// The wrapping of the rest text[begin, end): where its next piece ends, as a length from begin.
//
// A row may end at a space (which the break then consumes) and between two characters where
// mayBreakBetween allows it (which consumes nothing). The places tried are those within the
// first guess characters of the rest (up to its last character when it is shorter); the last of
// them that leaves a piece which fits is taken. When none does, the run is longer than a row and
// is broken after the last whole character that fits.
class BreakSearch {
public:
    BreakSearch(std::string_view text, size_t begin, size_t end, TextMeasurer& measurer, const WrapMeasures& measures)
        : m_text(text), m_begin(begin), m_size(end - begin), m_measurer(measurer), m_measures(measures)
    {
    }

    size_t find() const
    {
        bool cjk = false;
        const size_t last = window(cjk);
        size_t found = cjk ? lastFittingPlace(last) : lastFittingSpace(last);
        if (found != std::string_view::npos)
            return found;
        return longestFittingRun();
    }

private:
    // The last place the search may try, as a length from begin: after guess characters, or
    // the start of the last character when the rest holds no more than guess characters.
    // cjk tells whether a CJK character lies in the window or just after it, where places
    // between characters can be found.
    size_t window(bool& cjk) const
    {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_text.data()) + m_begin;
        size_t at = 0;
        size_t lastStart = 0;
        size_t count = 0;
        cjk = false;
        // One character more than the window: a place at its end is between the character
        // before and this one.
        while (at < m_size && count <= m_measures.guess) {
            if (count + 8 <= m_measures.guess && m_size - at >= 8) {
                uint64_t word;
                std::memcpy(&word, bytes + at, sizeof word);
                if ((word & 0x8080808080808080ull) == 0) {
                    lastStart = at + 7;
                    at += 8;
                    count += 8;
                    continue;
                }
            }
            const size_t length = bytes[at] < 0x80 ? 1 : sequenceLength(m_text, m_begin + at, m_begin + m_size);
            if (length >= 3 && !cjk)
                cjk = isCjkCharacter(characterOfSequence(m_text, m_begin + at, length));
            if (count == m_measures.guess)
                return at;
            lastStart = at;
            at += length;
            ++count;
        }
        return lastStart;
    }

    // The last space at or before last that leaves a piece which fits; npos when none does.
    // Every space at or before last is tried in turn, from the last back; their widths are
    // measured together, in one walk over the text.
    //
    // A text that may have to be put in display order has the widths of its beginnings bounded
    // rather than measured together: its spaces are tried with the widths and bounds of all its
    // beginnings, and only those the bounds cannot decide are measured one by one.
    size_t lastFittingSpace(size_t last) const
    {
        size_t space = lastSpace(m_text, m_begin, m_begin + last);
        if (space == std::string_view::npos)
            return std::string_view::npos;
        const std::string_view window = m_text.substr(m_begin, last + 1);
        if (mayNeedDisplayOrder(window)) {
            measureBeginnings(last);
            while (!fits(space - m_begin)) {
                if (space == m_begin)
                    return std::string_view::npos;
                space = lastSpace(m_text, m_begin, space - 1);
                if (space == std::string_view::npos)
                    return space;
            }
            return space - m_begin;
        }
        const std::vector<SpaceWidth>& spaces = m_measurer.spaceWidths(window);
        for (size_t k = spaces.size(); k-- > 0;)
            if (spaces[k].width <= m_measures.textWidth)
                return spaces[k].position;
        return std::string_view::npos;
    }

    // Whether the text holds a character that may have to be put in display order: its UTF-8
    // lies in the right-to-left blocks (U+0580..U+08FF, U+FB00..U+FEFF and the supplementary
    // planes' first, which also hold other letters), or it is an explicit direction mark or
    // isolate, or a byte-order mark. Either way of trying the spaces gives the same rows; this
    // only chooses the faster one.
    static bool mayNeedDisplayOrder(std::string_view text)
    {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const size_t size = text.size();
        auto byteAt = [&](size_t i) -> unsigned { return i < size ? bytes[i] : 0u; };
        for (size_t at = 0; at < size; ++at) {
            if (at + 8 <= size) {
                uint64_t word;
                std::memcpy(&word, bytes + at, sizeof word);
                if ((word & 0x8080808080808080ull) == 0) {
                    at += 7;
                    continue;
                }
            }
            const unsigned lead = bytes[at];
            if (lead < 0x80)
                continue;
            const unsigned second = byteAt(at + 1);
            const unsigned third = byteAt(at + 2);
            if ((lead >= 0xD6 && lead <= 0xDF) || (lead == 0xE0 && second >= 0xA0 && second <= 0xA3)
                || (lead == 0xE2 && second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE)))
                || (lead == 0xE2 && second == 0x81 && third >= 0xA6 && third <= 0xA9)
                || (lead == 0xEF && (second >= 0xAC && second <= 0xBB)) || (lead == 0xEF && second == 0xBF && third >= 0xBE)
                || (lead == 0xF0 && second >= 0x90 && second <= 0x9F))
                return true;
        }
        return false;
    }

    // The same with the places between characters as well: the last place at or before last,
    // a space or a place between two characters, that leaves a piece which fits. The characters
    // are decoded in one walk; the rules are asked about a place only when it is reached from
    // the back, before it is measured.
    size_t lastFittingPlace(size_t last) const
    {
        struct Boundary {
            size_t at;
            char32_t after;
        };
        std::vector<Boundary> boundaries;
        boundaries.reserve(std::min(last, m_size) + 1);
        for (size_t at = 0; at <= last && at < m_size;) {
            const size_t length = sequenceLength(m_text, m_begin + at, m_begin + m_size);
            boundaries.push_back(Boundary { at, characterOfSequence(m_text, m_begin + at, length) });
            at += length;
        }
        measureBeginnings(std::min(last, m_size));
        for (size_t k = boundaries.size(); k-- > 0;) {
            const Boundary& boundary = boundaries[k];
            const size_t next = k + 1 < boundaries.size() ? boundaries[k + 1].at : m_size;
            // Every space byte is a place, also one that a broken sequence ran over: those
            // inside this character first, from the back.
            for (size_t at = std::min(next, last + 1); at-- > boundary.at + 1;)
                if (m_text[m_begin + at] == ' ' && fits(at))
                    return at;
            // A place already known to leave a piece too wide is not asked about.
            if (surelyTooWide(boundary.at))
                continue;
            const bool place = m_text[m_begin + boundary.at] == ' '
                || (k > 0 && mayBreakBetween(boundaries[k - 1].after, boundary.after));
            if (place && fits(boundary.at))
                return boundary.at;
        }
        return std::string_view::npos;
    }

    // The run of whole characters, at least the first one, that grows one character at a time
    // while it fits: a row holds no more than maxNarrow characters, so the run stops there.
    size_t longestFittingRun() const
    {
        const unsigned most = m_measures.maxNarrow > 1 ? m_measures.maxNarrow : 1;
        size_t reach = 0;
        for (unsigned count = 0; reach < m_size && count < most; ++count)
            reach += length(reach);
        measureBeginnings(reach);
        size_t best = length(0);
        for (unsigned count = 1; best < m_size && count < most; ++count) {
            const size_t next = best + length(best);
            if (!fits(next))
                break;
            best = next;
        }
        return best;
    }

    // The widths of every beginning of the rest up to reach bytes, measured together in one walk,
    // so that the places tried are not each measured anew from the start of the row. A beginning
    // whose width the walk could not give may still be bounded (a row put in display order); one
    // whose bounds lie on both sides of the text width is measured on its own when it is tried.
    void measureBeginnings(size_t reach) const
    {
        m_widths = &m_measurer.prefixWidths(m_text.substr(m_begin, reach));
        m_bounds = m_measurer.prefixWidthBounds();
    }

    // Whether the piece of the first bytes surely fits (Fits), surely does not (TooWide), or
    // must be measured to tell (Unknown).
    enum class Verdict { Fits, TooWide, Unknown };
    Verdict knownFit(size_t bytes) const
    {
        if (!m_widths || bytes >= m_widths->size())
            return Verdict::Unknown;
        const int known = (*m_widths)[bytes];
        if (known != TextMeasurer::UnknownWidth)
            return known <= m_measures.textWidth ? Verdict::Fits : Verdict::TooWide;
        if (m_bounds && bytes < m_bounds->least.size()) {
            if (m_bounds->most[bytes] <= m_measures.textWidth)
                return Verdict::Fits;
            if (m_bounds->least[bytes] > m_measures.textWidth)
                return Verdict::TooWide;
        }
        return Verdict::Unknown;
    }

    bool surelyTooWide(size_t bytes) const { return knownFit(bytes) == Verdict::TooWide; }

    bool fits(size_t bytes) const
    {
        const Verdict verdict = knownFit(bytes);
        if (verdict != Verdict::Unknown)
            return verdict == Verdict::Fits;
        return m_measurer.width(m_text.substr(m_begin, bytes)) <= m_measures.textWidth;
    }
    size_t length(size_t at) const { return sequenceLength(m_text, m_begin + at, m_begin + m_size); }

    std::string_view m_text;
    size_t m_begin;
    size_t m_size;
    TextMeasurer& m_measurer;
    const WrapMeasures& m_measures;
    // The widths of the beginnings measured together, or null; the measurer's own list.
    mutable const std::vector<int>* m_widths = nullptr;
    // Bounds of the widths left unknown, or null; the measurer's own.
    mutable const TextMeasurer::WidthBounds* m_bounds = nullptr;
};

unsigned countBound(const WrapMeasures& measures) { return std::max(measures.minChars, measures.maxNarrow); }

// How many characters of its rest decide a piece: the counts compare with minChars and
// maxNarrow, the break search looks at guess characters and one more, and a run longer than a
// row grows to at most maxNarrow characters and one more is measured.
size_t decidingCharacters(const WrapMeasures& measures)
{
    return std::max<size_t>(countBound(measures), measures.guess) + 2;
}

}

WrapMeasures WrapMeasures::of(TextMeasurer& measurer, int textWidth)
{
    WrapMeasures measures;
    measures.textWidth = textWidth;
    int widest = letterWidth(measurer, "W");
    int narrowest = letterWidth(measurer, "i");
    int usual = letterWidth(measurer, "s");
    int width = measures.textWidth > 0 ? measures.textWidth : 0;
    measures.minChars = static_cast<unsigned>(width / widest);
    measures.maxNarrow = static_cast<unsigned>(width / narrowest);
    measures.guess = static_cast<size_t>(width / usual) + 10;
    return measures;
}

unsigned countCharactersUpTo(std::string_view text, size_t begin, size_t end, unsigned most)
{
    unsigned count = 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = begin; i < end;) {
        // Eight bytes below 0x80 are eight characters, taken at once while the count stays at or
        // below most.
        if (count + 8 <= most && end - i >= 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                count += 8;
                i += 8;
                continue;
            }
        }
        if (++count > most)
            break;
        // A byte below 0x80 is a character of its own; the rest are counted by their lead bytes.
        i += bytes[i] < 0x80 ? 1 : sequenceLength(text, i, end);
    }
    return count;
}

PieceCursor::PieceCursor(std::string_view text, size_t begin, size_t end, TextMeasurer& measurer,
    const WrapMeasures& measures, Start start)
    : m_text(text), m_position(begin), m_end(end), m_measurer(measurer), m_measures(measures),
      m_state(start == Start::Fresh ? State::Fresh : State::Continued)
{
}

// Short runs are decided by counting characters against the widths of "W" and "i"; only runs
// the counts cannot decide are measured. A break at a space consumes the space; any other break
// consumes nothing, and the next piece starts with the next character.
bool PieceCursor::next(Piece& piece)
{
    if (m_state == State::Done)
        return false;
    // Counting stops past the largest number compared with, which keeps every comparison exact.
    unsigned n = countCharactersUpTo(m_text, m_position, m_end, countBound(m_measures));
    const size_t rest = m_end - m_position;
    if (m_state == State::Fresh) {
        if (n < m_measures.minChars || n == 0) {
            // Also an empty text gives one (empty) piece, a blank row.
            piece = Piece { static_cast<uint32_t>(m_position), static_cast<uint32_t>(rest) };
            m_state = State::Done;
            return true;
        }
    } else if (n == 0) {
        m_state = State::Done;
        return false;
    }
    bool mayFitWhole = n <= m_measures.maxNarrow;
    if (mayFitWhole && m_measurer.width(m_text.substr(m_position, rest)) <= m_measures.textWidth) {
        piece = Piece { static_cast<uint32_t>(m_position), static_cast<uint32_t>(rest) };
        m_state = State::Done;
        return true;
    }
    size_t pos = BreakSearch(m_text, m_position, m_end, m_measurer, m_measures).find();
    piece = Piece { static_cast<uint32_t>(m_position), static_cast<uint32_t>(pos) };
    m_position += pos < rest && m_text[m_position + pos] == ' ' ? pos + 1 : pos;
    m_state = State::Continued;
    return true;
}

// ---- The remembered breaks -------------------------------------------------------------------

namespace {

constexpr size_t MostDetours = 4096;
constexpr size_t MostPrefixTails = 256;

// What the entries take besides their pieces, as the standard containers and the allocator lay
// them out (a node, its link and the allocator's own words).
constexpr size_t AllocatorWords = 16;
constexpr size_t LineCost = sizeof(std::pair<const int32_t, std::vector<Piece>>) + 2 * sizeof(std::unordered_map<uint32_t, Piece>)
    + 4 * sizeof(size_t) + sizeof(void*) + AllocatorWords;
constexpr size_t DetourCost = sizeof(std::pair<const uint32_t, Piece>) + sizeof(void*) + AllocatorWords;
constexpr size_t TailCost = sizeof(std::pair<const uint32_t, std::vector<Piece>>) + sizeof(void*) + 2 * AllocatorWords;

// The lines at the end of the document are kept as if they were near the page: the jump to the
// end needs them.
constexpr int32_t LinesKeptAtEnd = 4;

}

// The measures come from the measurer's letters and the text width alone, so they are taken again
// only when one of those changed: a page drawn, or a moment of working ahead, does not measure
// letters to learn that nothing changed.
void LineBreakCache::validate(const DocumentLines& lines, TextMeasurer& measurer, int textWidth)
{
    m_measurer = &measurer;
    const TextMeasurer::Identity identity = measurer.identity();
    if (m_valid && lines.generation() == m_generation && identity == m_identity && textWidth == m_textWidth)
        return;
    // A fresh map gives back the buckets of the old one too.
    std::unordered_map<int32_t, Line>().swap(m_lines);
    m_bytes = 0;
    if (lines.generation() != m_generation) {
        m_documentBytes = lines.textBytes();
        m_lineCount = static_cast<int32_t>(lines.size());
    }
    m_generation = lines.generation();
    m_identity = identity;
    m_textWidth = textWidth;
    m_measures = WrapMeasures::of(measurer, textWidth);
    m_preparedAround = -1;
    m_valid = true;
}

// A line shorter than this is looked at again for each row: that costs less than remembering it.
constexpr size_t LongestLineScannedPerRow = 4096;

TextDirection LineBreakCache::direction(int32_t index, std::string_view line)
{
    if (line.size() < LongestLineScannedPerRow)
        return firstStrongDirection(line);
    Line& known = entry(index);
    if (!known.direction)
        known.direction = firstStrongDirection(line);
    return *known.direction;
}

LineBreakCache::Line& LineBreakCache::entry(int32_t index)
{
    auto found = m_lines.find(index);
    if (found != m_lines.end())
        return found->second;
    Line& line = m_lines[index];
    recount(line);
    return line;
}

void LineBreakCache::recount(Line& line)
{
    size_t bytes = LineCost + line.chain.capacity() * sizeof(Piece) + line.detours.size() * DetourCost
        + (line.detours.bucket_count() + line.prefixTails.bucket_count()) * sizeof(void*) + line.tailBytes;
    m_bytes = m_bytes - line.bytes + bytes;
    line.bytes = bytes;
}

size_t LineBreakCache::mostBytes() const { return m_mostBytes > 0 ? m_mostBytes : (size_t(1) << 16) + m_documentBytes / 16; }

void LineBreakCache::makeRoom(int32_t asked)
{
    const size_t most = mostBytes();
    if (bytes() <= most)
        return;
    auto distance = [&](int32_t index) -> int64_t {
        if (index >= m_lineCount - LinesKeptAtEnd)
            return 0;
        return index > asked ? int64_t(index) - asked : int64_t(asked) - index;
    };
    std::vector<std::pair<int64_t, int32_t>> farthest;
    farthest.reserve(m_lines.size());
    for (const auto& known : m_lines)
        if (known.first != asked)
            farthest.emplace_back(distance(known.first), known.first);
    std::sort(farthest.begin(), farthest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Down to three quarters of the bound, so that forgetting is not needed again at once.
    for (const auto& candidate : farthest) {
        if (bytes() <= most / 4 * 3)
            break;
        auto found = m_lines.find(candidate.second);
        m_bytes -= found->second.bytes;
        m_lines.erase(found);
    }
}

size_t LineBreakCache::chainEnd(const Line& line, std::string_view text) const
{
    if (line.chain.empty())
        return 0;
    return std::min(afterPiece(text, line.chain.back()), text.size());
}

// Adds the next piece of the wrapping of the whole line; false when there is none.
bool LineBreakCache::extendChain(Line& line, std::string_view text)
{
    if (line.complete)
        return false;
    PieceCursor cursor(text, chainEnd(line, text), text.size(), *m_measurer, m_measures,
        line.chain.empty() ? PieceCursor::Start::Fresh : PieceCursor::Start::Continued);
    Piece piece;
    if (!cursor.next(piece)) {
        line.complete = true;
        return false;
    }
    const size_t capacity = line.chain.capacity();
    if (capacity == line.chain.size() && capacity >= 1024) {
        // A long line (a book of one paragraph) gets room for all its pieces at once, as many as
        // the part made so far tells, and an eighth more: doubling the chain step by step would
        // copy it each time and leave the memory of every smaller copy behind.
        const uint64_t covered = std::max<size_t>(chainEnd(line, text), 1);
        const uint64_t expected = uint64_t(capacity) * text.size() / covered;
        line.chain.reserve(static_cast<size_t>(std::min<uint64_t>(expected + expected / 8, SIZE_MAX / sizeof(Piece))));
    }
    line.chain.push_back(piece);
    if (line.chain.capacity() != capacity)
        recount(line);
    // A piece that reaches the end of the line is the last one.
    if (static_cast<size_t>(piece.start) + piece.length >= text.size())
        line.complete = true;
    return true;
}

bool LineBreakCache::completeLine(int32_t index, std::string_view text, unsigned& budget)
{
    makeRoom(index);
    Line& line = entry(index);
    while (!line.complete) {
        // Breaks made ahead stop at the bound: they must not push out what the drawings need.
        if (bytes() > mostBytes())
            return true;
        if (budget == 0)
            return false;
        --budget;
        extendChain(line, text);
    }
    return true;
}

bool LineBreakCache::following(int32_t index, std::string_view text, size_t position, Piece& piece)
{
    Line& line = entry(index);
    const size_t length = text.size();
    if (position >= length)
        return false; // Nothing is left: the wrapping ends.
    size_t end = chainEnd(line, text);
    if (position == end && !line.complete) {
        if (!extendChain(line, text))
            return false;
        piece = line.chain.back();
        return true;
    }
    if (position < end || line.complete) {
        auto found = std::lower_bound(line.chain.begin(), line.chain.end(), position,
            [](const Piece& p, size_t at) { return p.start < at; });
        if (found != line.chain.end() && found->start == position) {
            piece = *found;
            return true;
        }
    }
    auto known = line.detours.find(static_cast<uint32_t>(position));
    if (known != line.detours.end()) {
        piece = known->second;
        return piece.length != NoPiece;
    }
    if (line.detours.size() >= MostDetours)
        std::unordered_map<uint32_t, Piece>().swap(line.detours);
    PieceCursor cursor(text, position, length, *m_measurer, m_measures, PieceCursor::Start::Continued);
    bool found = cursor.next(piece);
    line.detours[static_cast<uint32_t>(position)] = found ? piece : Piece { 0, NoPiece };
    recount(line);
    return found;
}

LineBreakCache::Forward LineBreakCache::forward(int32_t index, std::string_view line, size_t offset)
{
    makeRoom(index);
    Forward forward;
    forward.m_cache = this;
    forward.m_index = index;
    forward.m_line = line;
    forward.m_position = offset;
    // A fresh wrapping of a rest too short to be measured is that rest, whole. Otherwise it goes
    // on exactly as the wrapping of the whole line goes on from a piece that ended there.
    unsigned n = countCharactersUpTo(line, offset, line.size(), countBound(m_measures));
    forward.m_single = n < m_measures.minChars || n == 0;
    return forward;
}

size_t LineBreakCache::pieceStartHolding(int32_t index, std::string_view text, size_t offset)
{
    makeRoom(index);
    // A line too short to be measured is one piece from its start, as forward makes it.
    const unsigned n = countCharactersUpTo(text, 0, text.size(), countBound(m_measures));
    if (n < m_measures.minChars || n == 0)
        return 0;
    Line& line = entry(index);
    while (chainEnd(line, text) <= offset && extendChain(line, text)) {
    }
    if (line.chain.empty())
        return 0;
    const auto found = std::upper_bound(line.chain.begin(), line.chain.end(), offset,
        [&](size_t at, const Piece& piece) { return at < afterPiece(text, piece); });
    return found == line.chain.end() ? line.chain.back().start : found->start;
}

bool LineBreakCache::Forward::next(Piece& piece)
{
    if (m_done)
        return false;
    if (m_single) {
        piece = Piece { static_cast<uint32_t>(m_position), static_cast<uint32_t>(m_line.size() - m_position) };
        m_done = true;
        return true;
    }
    if (!m_cache->following(m_index, m_line, m_position, piece)) {
        m_done = true;
        return false;
    }
    m_position = std::min(afterPiece(m_line, piece), m_line.size());
    return true;
}

// Whether the next piece of a wrapping of text[0, end) that reached position is the same as the
// next piece of the whole line's wrapping there. It is when the rest holds more characters than
// decide a piece: the counts, the break search and the growing of an over-long run then see the
// same characters, all well before end.
bool LineBreakCache::sameAsWholeLine(std::string_view text, size_t position, size_t end) const
{
    const size_t deciding = decidingCharacters(m_measures);
    if (end <= position || end - position <= deciding)
        return false;
    return countCharactersUpTo(text, position, end, static_cast<unsigned>(deciding)) > deciding;
}

LineBreakCache::Prefix LineBreakCache::prefix(int32_t index, std::string_view text, size_t end)
{
    makeRoom(index);
    Line& line = entry(index);
    Prefix prefix;
    prefix.m_chain = &line.chain;
    if (end >= text.size()) {
        while (extendChain(line, text)) {
        }
        prefix.m_shared = line.chain.size();
        return prefix;
    }

    auto remembered = line.prefixTails.find(static_cast<uint32_t>(end));
    if (remembered != line.prefixTails.end()) {
        prefix.m_tail = remembered->second;
        prefix.m_shared = prefix.m_tail.back().start;  // see below: the count is kept as the last element
        prefix.m_tail.pop_back();
        return prefix;
    }

    // The wrapping of the prefix passes through the same breaks as the wrapping of the whole
    // line for as long as each step is decided the same way; only near the end of the prefix do
    // the two differ. The whole line's breaks are made up to the end of the prefix.
    while (chainEnd(line, text) < end && extendChain(line, text)) {
    }
    // Every break at least this far before the end is decided the same way: more characters
    // than decide a piece surely lie in six times as many bytes.
    const size_t sure = 6 * (decidingCharacters(m_measures) + 1);
    size_t shared = 0;
    if (end >= sure) {
        const size_t last = end - sure;
        shared = static_cast<size_t>(std::upper_bound(line.chain.begin(), line.chain.end(), last,
                                         [](size_t at, const Piece& p) { return at < p.start; })
            - line.chain.begin());
    }
    while (shared < line.chain.size() && line.chain[shared].start < end
        && sameAsWholeLine(text, line.chain[shared].start, end))
        ++shared;
    size_t from = shared < line.chain.size() ? line.chain[shared].start : chainEnd(line, text);
    if (from > end) {
        // Not expected; the prefix is then wrapped from its start.
        shared = 0;
        from = 0;
    }
    PieceCursor cursor(text, from, end, *m_measurer, m_measures,
        shared == 0 ? PieceCursor::Start::Fresh : PieceCursor::Start::Continued);
    Piece piece;
    while (cursor.next(piece))
        prefix.m_tail.push_back(piece);
    prefix.m_shared = shared;

    if (line.prefixTails.size() >= MostPrefixTails) {
        std::unordered_map<uint32_t, std::vector<Piece>>().swap(line.prefixTails);
        line.tailBytes = 0;
    }
    std::vector<Piece> kept;
    kept.reserve(prefix.m_tail.size() + 1);
    kept.assign(prefix.m_tail.begin(), prefix.m_tail.end());
    kept.push_back(Piece { static_cast<uint32_t>(shared), 0 });
    line.tailBytes += TailCost + kept.capacity() * sizeof(Piece);
    line.prefixTails.emplace(static_cast<uint32_t>(end), std::move(kept));
    recount(line);
    return prefix;
}
