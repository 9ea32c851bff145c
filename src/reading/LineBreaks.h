#pragma once

// The row breaks of logical lines: a line is cut into pieces that fit the text width, one piece at
// a time, on byte offsets into the line, and the pieces are remembered per line for one measurer
// (a font and its size) and one text width.
//
// A piece ends at a space, which is not shown, or between two characters where the line-breaking
// rules allow it (BreakOpportunities.h); a run of characters longer than a row ends after the last
// whole character that fits. The pieces and the spaces at their ends make up the line again.

#include "display/TextLayout.h"
#include "reading/TextMeasurer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class DocumentLines;

// The measures a line is wrapped with, taken from the measurer's letters for a text width.
struct WrapMeasures {
    int textWidth = 0;
    unsigned minChars = 0;   // fewer characters than this surely fit
    unsigned maxNarrow = 0;  // at most this many characters may fit
    size_t guess = 0;        // how many characters the search for a break looks at

    static WrapMeasures of(TextMeasurer& measurer, int textWidth);
};

// One row of a line: its first byte and its length, in the line's own offsets.
struct Piece {
    uint32_t start = 0;
    uint32_t length = 0;
};

// Where the row after the piece starts in the text: past the piece and what its break consumed,
// the space at which it was broken; a break between two characters consumes nothing. After the
// last piece of the text it is one past the end, which for a line is the start of the next line.
inline size_t afterPiece(std::string_view text, const Piece& piece)
{
    const size_t end = static_cast<size_t>(piece.start) + piece.length;
    return end >= text.size() || text[end] == ' ' ? end + 1 : end;
}

// The pieces of text[begin, end), made one at a time. Started Fresh they are the wrapping of that
// part of the text on its own; started Continued they go on as the wrapping of a longer part does
// after a piece ended at begin (the rest is counted and, when it holds nothing, there is no
// further piece).
class PieceCursor {
public:
    enum class Start { Fresh, Continued };
    PieceCursor(std::string_view text, size_t begin, size_t end, TextMeasurer& measurer, const WrapMeasures& measures,
        Start start);

    // The next piece, or false when there is none.
    bool next(Piece& piece);
    // Where the rest begins: after the last piece made and what its break consumed.
    size_t position() const { return m_position; }

private:
    std::string_view m_text;
    size_t m_position;
    size_t m_end;
    TextMeasurer& m_measurer;
    const WrapMeasures& m_measures;
    enum class State { Fresh, Continued, Done } m_state;
};

// Number of UTF-8 characters of text[begin, end), a sequence counted by its lead byte (cut at
// end), but stopping once more than most were seen: the result is min(count, most + 1).
unsigned countCharactersUpTo(std::string_view text, size_t begin, size_t end, unsigned most);

// The remembered breaks of the lines of one document for one layout, and the direction of each
// long line's paragraph beside them. Everything is forgotten when the lines, the measurer's
// identity or the text width change. What is remembered is bounded in bytes: when it grows past
// the bound, the lines farthest from the one asked for (the last lines of the document count as
// near) are forgotten, and their breaks are made again, exactly as before, when asked.
class LineBreakCache {
public:
    // The bound in bytes; 0 (the default) makes it 64 KB and a sixteenth of the document's bytes.
    void setMostBytes(size_t bytes) { m_mostBytes = bytes; }
    // About how many bytes the remembered breaks take now.
    size_t bytes() const { return m_bytes + m_lines.bucket_count() * sizeof(void*); }

    // Makes sure what is remembered belongs to these lines, this measurer and this text width
    // (the measures are taken again when it does not), and measures with this measurer until the
    // next validate: it must be called before the pieces of any line are asked for.
    void validate(const DocumentLines& lines, TextMeasurer& measurer, int textWidth);

    // The direction of the line's paragraph, from its first strong letter
    // (firstStrongDirection). For a long line it is looked for once, the first time it is asked,
    // and kept with the line's breaks, so that the rows of a long line do not each scan it from
    // its start; a short line is simply looked at again.
    TextDirection direction(int32_t index, std::string_view line);

    // The pieces of the line from offset on, as the wrapping of line.substr(offset) gives them,
    // made lazily.
    class Forward {
    public:
        bool next(Piece& piece);

    private:
        friend class LineBreakCache;
        LineBreakCache* m_cache = nullptr;
        int32_t m_index = 0;
        std::string_view m_line;
        size_t m_position = 0;
        bool m_single = false;  // the whole rest is the one piece
        bool m_done = false;
    };
    Forward forward(int32_t index, std::string_view line, size_t offset);

    // The start of the piece of the line's wrapping from its start that holds the byte at offset:
    // the first piece whose end, with the space its break consumed, lies past it (the last piece
    // when none does). The same piece as walking forward from 0 finds, but found by a binary
    // search in the remembered pieces, so that going to a place deep in a long paragraph costs
    // no walk through all its rows before it.
    size_t pieceStartHolding(int32_t index, std::string_view line, size_t offset);

    // The pieces of the first end bytes of the line, as the wrapping of line.substr(0, end) gives
    // them (end at most the line's length).
    class Prefix {
    public:
        size_t count() const { return m_shared + m_tail.size(); }
        const Piece& operator[](size_t i) const { return i < m_shared ? (*m_chain)[i] : m_tail[i - m_shared]; }

    private:
        friend class LineBreakCache;
        const std::vector<Piece>* m_chain = nullptr;
        size_t m_shared = 0;
        std::vector<Piece> m_tail;
    };
    Prefix prefix(int32_t index, std::string_view line, size_t end);

    // Goes on with the wrapping of the whole line until it is complete, making at most budget
    // pieces (the budget is reduced by the pieces made). Returns true when the line's breaks are
    // all known, or when no more may be remembered.
    bool completeLine(int32_t index, std::string_view line, unsigned& budget);

    // The page line for which everything worth making ahead is known, or -1; forgotten with
    // everything else.
    int32_t preparedAround() const { return m_preparedAround; }
    void setPreparedAround(int32_t line) { m_preparedAround = line; }

private:
    // What is known of one line: the pieces of the whole line from its start, as far as they were
    // needed, and the pieces that follow other positions (where a page began that no wrapping of
    // the whole line passes through).
    struct Line {
        std::vector<Piece> chain;
        bool complete = false;
        std::unordered_map<uint32_t, Piece> detours;  // a length of NoPiece: no piece follows
        std::unordered_map<uint32_t, std::vector<Piece>> prefixTails;
        size_t tailBytes = 0;  // what the pieces of the prefix tails take
        size_t bytes = 0;      // what the whole entry took when it was last counted
        std::optional<TextDirection> direction;  // the paragraph's, once it was asked for
    };
    static constexpr uint32_t NoPiece = UINT32_MAX;

    Line& entry(int32_t index);
    // Counts the bytes of the line's entry again after it changed.
    void recount(Line& line);
    // Forgets the lines farthest from the one asked for while the bound is exceeded.
    void makeRoom(int32_t asked);
    size_t mostBytes() const;
    size_t chainEnd(const Line& entry, std::string_view text) const;
    bool extendChain(Line& entry, std::string_view line);
    // The piece that follows a piece ending at position in the wrapping of the whole line.
    bool following(int32_t index, std::string_view line, size_t position, Piece& piece);
    bool sameAsWholeLine(std::string_view line, size_t position, size_t end) const;

    std::unordered_map<int32_t, Line> m_lines;
    size_t m_bytes = 0;
    size_t m_mostBytes = 0;
    size_t m_documentBytes = 0;
    int32_t m_lineCount = 0;
    uint64_t m_generation = 0;
    TextMeasurer* m_measurer = nullptr;
    TextMeasurer::Identity m_identity;
    int m_textWidth = 0;
    WrapMeasures m_measures;
    int32_t m_preparedAround = -1;
    bool m_valid = false;
};
