#include "display/TextMeasures.h"

#include "display/TextLayout.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>

// What the font engine does when it measures a UTF-8 text, and what is repeated here:
//
// 1. The text, up to its first zero byte, is turned into 16-bit characters. A lead byte from 0xF0
//    takes the low bits of the three bytes after it, 0xE0..0xEF the two after it, 0xC0..0xDF the
//    one after it, each shifted as for a well-formed sequence and cut to 16 bits; any other byte
//    is a character of its own. The bytes after a lead byte are taken whatever they are, also
//    past the end of the text (the zero bytes that follow it).
// 2. A character 0 ends the text. 0xFEFF and 0xFFFE are byte-order marks: they are not measured,
//    and after 0xFFFE the characters that follow have their two bytes swapped (0xFEFF undoes it).
// 3. For every character the glyph's metrics are taken: its left edge minx, its right edge maxx
//    and its advance, the last two each widened by the bold overhang when the font is made bold.
//    Between two glyphs that both have a glyph index the kerning of the pair, in whole pixels,
//    moves the pen when kerning is on. The text reaches from the least of pen + minx (and 0) to
//    the greatest of pen + the farther of advance and maxx (and 0); the pen then moves by the
//    advance. The width is the difference.
//
// The glyph metrics and the kerning come from the font engine itself, once per character and
// pair; only the conversion and the sums are made here.

namespace {

// How many fonts are remembered at once; more means fonts came and went, and all are forgotten.
constexpr size_t MostFonts = 8;

constexpr uint32_t SquareSide = 256;
constexpr int16_t NotAsked = INT16_MIN;

constexpr uint16_t ByteOrderMark = 0xFEFF;
constexpr uint16_t SwappedByteOrderMark = 0xFFFE;

}

struct TextMeasures::FontTable {
    TTF_Font* font = nullptr;
    int style = 0;
    bool kerning = false;
    std::array<std::unique_ptr<GlyphPage>, 256> pages;
    // The glyphs of the first 128 characters once more, at hand without a page.
    std::array<Glyph, 128> ascii;
    std::array<bool, 128> asciiKnown {};

    // The kerning of glyph pairs asked for so far: pairs of the first 256 glyphs (which hold the
    // usual letters of most fonts) straight in a square table, the others in an open-addressed
    // table keyed by both indices (never zero, as only pairs of glyphs that have an index are
    // kerned).
    std::vector<int16_t> kernSquare;
    std::vector<uint64_t> kernKeys;
    std::vector<int32_t> kernValues;
    size_t kernCount = 0;

    void reset(int newStyle, bool newKerning)
    {
        style = newStyle;
        kerning = newKerning;
        for (auto& page : pages)
            page.reset();
        asciiKnown.fill(false);
        kernSquare.clear();
        if (kerning)
            kernSquare.assign(SquareSide * SquareSide, NotAsked);
        kernKeys.assign(1024, 0);
        kernValues.assign(1024, 0);
        kernCount = 0;
    }

    // The glyph of a character, its metrics taken from the font engine on first use; null when
    // the font engine cannot give them.
    const Glyph* glyph(uint16_t character)
    {
        if (character < 128 && asciiKnown[character])
            return &ascii[character];
        GlyphPage* page = pages[character >> 8].get();
        const unsigned slot = character & 0xFFu;
        if (page && page->states[slot] == GlyphState::Known)
            return &page->glyphs[slot];
        return load(character);
    }

    const Glyph* load(uint16_t character)
    {
        std::unique_ptr<GlyphPage>& page = pages[character >> 8];
        if (!page)
            page = std::make_unique<GlyphPage>();
        const unsigned slot = character & 0xFFu;
        if (page->states[slot] == GlyphState::Failed)
            return nullptr;
        int minx = 0;
        int maxx = 0;
        int miny = 0;
        int maxy = 0;
        int advance = 0;
        if (TTF_GlyphMetrics(font, character, &minx, &maxx, &miny, &maxy, &advance) != 0) {
            page->states[slot] = GlyphState::Failed;
            return nullptr;
        }
        Glyph& glyph = page->glyphs[slot];
        glyph.minx = minx;
        glyph.right = advance > maxx ? advance : maxx;
        glyph.advance = advance;
        glyph.index = static_cast<uint32_t>(TTF_GlyphIsProvided(font, character));
        glyph.needs = (glyph.index == 0 ? OtherFonts : 0u) | (asksForReordering(character) ? Reordering : 0u);
        page->states[slot] = GlyphState::Known;
        if (character < 128) {
            ascii[character] = glyph;
            asciiKnown[character] = true;
        }
        return &glyph;
    }

    static size_t slotOf(uint64_t key, size_t mask) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask; }

    // The kerning of a pair not asked for before (or of glyphs beyond the square), from the font
    // engine, remembered.
    __attribute__((noinline)) int32_t askKern(uint32_t left, uint32_t right)
    {
        if ((left | right) < SquareSide) {
            const int32_t value = TTF_GetFontKerningSize(font, static_cast<int>(left), static_cast<int>(right));
            if (value > NotAsked && value <= INT16_MAX) {
                kernSquare[left * SquareSide + right] = static_cast<int16_t>(value);
                return value;
            }
        }
        const uint64_t key = (static_cast<uint64_t>(left) << 32) | right;
        size_t mask = kernKeys.size() - 1;
        for (size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
            if (kernKeys[i] == key)
                return kernValues[i];
            if (kernKeys[i] == 0)
                break;
        }
        const int32_t value = TTF_GetFontKerningSize(font, static_cast<int>(left), static_cast<int>(right));
        if (2 * (kernCount + 1) > kernKeys.size())
            grow();
        mask = kernKeys.size() - 1;
        size_t i = slotOf(key, mask);
        while (kernKeys[i] != 0)
            i = (i + 1) & mask;
        kernKeys[i] = key;
        kernValues[i] = value;
        ++kernCount;
        return value;
    }

    void grow()
    {
        std::vector<uint64_t> keys(kernKeys.size() * 2, 0);
        std::vector<int32_t> values(kernKeys.size() * 2, 0);
        const size_t mask = keys.size() - 1;
        for (size_t j = 0; j < kernKeys.size(); ++j) {
            if (kernKeys[j] == 0)
                continue;
            size_t i = slotOf(kernKeys[j], mask);
            while (keys[i] != 0)
                i = (i + 1) & mask;
            keys[i] = kernKeys[j];
            values[i] = kernValues[j];
        }
        kernKeys.swap(keys);
        kernValues.swap(values);
    }
};

TextMeasures::TextMeasures() = default;
TextMeasures::~TextMeasures() = default;

void TextMeasures::forget() { m_fonts.clear(); }

// The remembered metrics of the font, made anew when its style or kerning changed; null when the
// font is set up in a way whose measuring is not repeated here (italic, underline, strike-through
// or outline: left to the font engine).
TextMeasures::FontTable* TextMeasures::table(TTF_Font* font)
{
    const int style = TTF_GetFontStyle(font);
    if ((style != TTF_STYLE_NORMAL && style != TTF_STYLE_BOLD) || TTF_GetFontOutline(font) != 0)
        return nullptr;
    const bool kerning = TTF_GetFontKerning(font) != 0;
    for (const auto& known : m_fonts) {
        if (known->font != font)
            continue;
        if (known->style != style || known->kerning != kerning)
            known->reset(style, kerning);
        return known.get();
    }
    if (m_fonts.size() >= MostFonts)
        m_fonts.clear();
    auto added = std::make_unique<FontTable>();
    added->font = font;
    added->reset(style, kerning);
    m_fonts.push_back(std::move(added));
    return m_fonts.back().get();
}

// Walks the text as the font engine measures it. Before each character it tells the visitor
// where the character starts, how wide everything before it is and what everything before it
// needs (visitor.character), and it
// tells which bytes a character took after its first (visitor.inside). Returns false when a
// glyph's metrics cannot be had; the width of the text is then unknown. Otherwise the result is
// the width and the return value tells where the font engine stopped reading characters: the end
// of the text, or earlier at a zero byte or a character 0.
template <typename Visitor>
bool TextMeasures::walk(FontTable& fontTable, std::string_view text, int& result, size_t& stop, unsigned& needs,
    Visitor& visitor)
{
    // The font engine converts the text up to its first zero byte, but a sequence that starts
    // before it takes its bytes from wherever they are: the text's own bytes, then zeros. So the
    // walk ends after a character whose bytes hold a zero byte.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    auto byteAt = [&](size_t i) -> unsigned { return i < size ? bytes[i] : 0u; };

    // The tables are taken into locals: the visitor's stores must not make them be read again.
    const bool kerning = fontTable.kerning;
    const Glyph* const ascii = fontTable.ascii.data();
    const bool* const asciiKnown = fontTable.asciiKnown.data();
    const int16_t* const square = kerning ? fontTable.kernSquare.data() : nullptr;
    auto kern = [&](uint32_t left, uint32_t right) -> int32_t {
        if ((left | right) < SquareSide) {
            const int16_t known = square[left * SquareSide + right];
            if (known != NotAsked)
                return known;
        }
        return fontTable.askKern(left, right);
    };
    int x = 0;
    int minx = 0;
    int maxx = 0;
    uint32_t previous = 0;
    bool swapped = false;
    unsigned seen = 0;
    size_t i = 0;
    while (i < size) {
        visitor.character(i, maxx - minx, seen);
        const unsigned lead = bytes[i];
        // The usual case, a letter below 0x80 whose glyph is known.
        if (lead - 1u < 0x7Fu && !swapped && asciiKnown[lead]) {
            const Glyph& glyph = ascii[lead];
            seen |= glyph.needs;
            if (kerning && previous != 0 && glyph.index != 0)
                x += kern(previous, glyph.index);
            minx = std::min(minx, x + glyph.minx);
            maxx = std::max(maxx, x + glyph.right);
            x += glyph.advance;
            previous = glyph.index;
            ++i;
            continue;
        }
        if (lead == 0)
            break;
        uint16_t character;
        size_t length = 1;
        // Whether the bytes after the lead byte continue its sequence; a text that is no
        // well-formed UTF-8 is drawn with U+FFFD where it fails.
        auto continues = [&](size_t k) { return (byteAt(i + k) & 0xC0u) == 0x80u; };
        if (lead < 0xC0) {
            character = static_cast<uint16_t>(lead);
            if (lead >= 0x80)
                seen |= OtherFonts;
        } else if (lead < 0xE0) {
            character = static_cast<uint16_t>(((lead & 0x1Fu) << 6) | (byteAt(i + 1) & 0x3Fu));
            length = 2;
            if (lead < 0xC2 || !continues(1))
                seen |= OtherFonts;
        } else if (lead < 0xF0) {
            character = static_cast<uint16_t>(((lead & 0x0Fu) << 12) | ((byteAt(i + 1) & 0x3Fu) << 6) | (byteAt(i + 2) & 0x3Fu));
            length = 3;
            if (!continues(1) || !continues(2) || character < 0x800 || (character >= 0xD800 && character < 0xE000))
                seen |= OtherFonts;
        } else {
            // Beyond 16 bits, or no character at all: the font engine would draw another one.
            seen |= OtherFonts;
            // The lead byte's own bits lie above the 16 bits that are kept.
            character = static_cast<uint16_t>(((byteAt(i + 1) & 0x0Fu) << 12) | ((byteAt(i + 2) & 0x3Fu) << 6)
                | (byteAt(i + 3) & 0x3Fu));
            length = 4;
        }
        const size_t next = i + length;
        bool last = false;
        if (length > 1) {
            visitor.inside(i + 1, std::min(next, size));
            for (size_t k = i + 1; k < next && k < size; ++k)
                last = last || bytes[k] == 0;
        }
        if (character == 0)
            break;
        i = next;
        if (character == ByteOrderMark) {
            swapped = false;
            seen |= Reordering;
        } else if (character == SwappedByteOrderMark) {
            swapped = true;
            seen |= Reordering;
        } else {
            if (swapped)
                character = static_cast<uint16_t>((character << 8) | (character >> 8));
            const Glyph* glyph = fontTable.glyph(character);
            if (!glyph)
                return false;
            seen |= glyph->needs;
            if (kerning && previous != 0 && glyph->index != 0)
                x += kern(previous, glyph->index);
            minx = std::min(minx, x + glyph->minx);
            maxx = std::max(maxx, x + glyph->right);
            x += glyph->advance;
            previous = glyph->index;
        }
        if (last)
            break;
    }
    stop = std::min(i, size);
    result = maxx - minx;
    needs = seen;
    return true;
}

namespace {

struct NoVisitor {
    void character(size_t, int, unsigned) {}
    void inside(size_t, size_t) {}
};

}

bool TextMeasures::width(TTF_Font* font, std::string_view text, int& result)
{
    unsigned needs = 0;
    return width(font, text, result, needs);
}

bool TextMeasures::width(TTF_Font* font, std::string_view text, int& result, unsigned& needs)
{
    FontTable* fontTable = font ? table(font) : nullptr;
    if (!fontTable)
        return false;
    NoVisitor visitor;
    size_t stop = 0;
    return walk(*fontTable, text, result, stop, needs, visitor);
}

bool TextMeasures::provides(TTF_Font* font, uint16_t character)
{
    FontTable* fontTable = table(font);
    if (!fontTable)
        return TTF_GlyphIsProvided(font, character) != 0;
    const Glyph* glyph = fontTable->glyph(character);
    return glyph && glyph->index != 0;
}

namespace {

// The first font of the chain that has the character, as has(k, character) tells for the chain's
// k-th font; the first font when none has it (it draws its replacement glyph).
template <class Has>
TTF_Font* fontHaving(const TextMeasures::FontChain& chain, uint16_t character, Has has)
{
    if (has(0, character))
        return chain.fonts[0];
    for (size_t k = 1; k < chain.count; ++k)
        if (chain.fonts[k] && has(k, character))
            return chain.fonts[k];
    return chain.fonts[0];
}

}

void TextMeasures::cutRuns(const FontChain& chain, std::string_view text, std::vector<Run>& runs, std::string& runText)
{
    runs.clear();
    runText.clear();
    if (chain.count == 0)
        return;
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        uint32_t character = decodeCharacter(text, i, length);
        i += length;
        // The font engine keeps 16 bits of a character and reads a byte-order mark as an order
        // of bytes: neither may reach it.
        if (character == ByteOrderMark)
            continue;
        if (character > 0xFFFF || character == SwappedByteOrderMark)
            character = ReplacementCharacter;
        // Most characters come from the first font, whose answer the walk has at hand.
        TTF_Font* const font = fontHaving(chain, static_cast<uint16_t>(character),
            [&](size_t k, uint16_t c) { return provides(chain.fonts[k], c); });
        if (runs.empty() || runs.back().font != font)
            runs.push_back(Run { font, runText.size(), runText.size() });
        appendUtf8(runText, character);
        runs.back().end = runText.size();
    }
}

bool TextMeasures::width(const FontChain& chain, std::string_view text, int& result)
{
    cutRuns(chain, text, m_runs, m_runText);
    result = 0;
    for (const Run& run : m_runs) {
        int runWidth = 0;
        if (!width(run.font, std::string_view(m_runText).substr(run.begin, run.end - run.begin), runWidth))
            return false;
        result += runWidth;
    }
    return true;
}

// The spaces are measured in one walk: a space where a character begins ends a part whose
// characters are the part's own, so its width is what the walk had reached there. A space that a
// character before it took as one of its bytes (the part alone would read a zero there instead),
// or one after the place where the font engine stopped, is measured on its own.
bool TextMeasures::spaceWidths(TTF_Font* font, std::string_view text, std::vector<SpaceWidth>& spaces)
{
    unsigned needs = 0;
    return spaceWidths(font, text, spaces, needs);
}

bool TextMeasures::spaceWidths(TTF_Font* font, std::string_view text, std::vector<SpaceWidth>& spaces, unsigned& needs)
{
    FontTable* fontTable = font ? table(font) : nullptr;
    if (!fontTable)
        return false;
    constexpr int Unknown = -1;
    // Written through a plain pointer into room for a space at every byte.
    if (m_spaces.size() < text.size())
        m_spaces.resize(text.size());
    struct SpaceVisitor {
        const char* text;
        SpaceWidth* out;
        void character(size_t at, int reached, unsigned)
        {
            if (text[at] == ' ')
                *out++ = SpaceWidth { at, reached };
        }
        void inside(size_t from, size_t to)
        {
            for (size_t at = from; at < to; ++at)
                if (text[at] == ' ')
                    *out++ = SpaceWidth { at, Unknown };
        }
    } visitor { text.data(), m_spaces.data() };
    int total = 0;
    size_t stop = 0;
    const bool measured = walk(*fontTable, text, total, stop, needs, visitor);
    spaces.assign(m_spaces.data(), visitor.out);
    if (!measured)
        return false;
    // A zero byte or character stopped the walk at stop: the spaces from there on (the one at stop
    // may have been told already) are measured on their own.
    for (size_t at = stop; at < text.size(); ++at)
        if (text[at] == ' ' && (spaces.empty() || spaces.back().position < at))
            spaces.push_back(SpaceWidth { at, Unknown });
    for (SpaceWidth& space : spaces)
        if (space.width == Unknown && !width(font, text.substr(0, space.position), space.width))
            return false;
    return true;
}

// A beginning of the text that ends where a character begins is measured by the walk of the whole
// text as far as that character: the walk of the beginning alone reads the same bytes up to
// there. A place inside a character (the beginning alone would read zero bytes for the rest of
// it) is left unknown.
bool TextMeasures::prefixWidths(TTF_Font* font, std::string_view text, std::vector<int>& widths, std::vector<uint8_t>& needs)
{
    widths.assign(text.size() + 1, UnknownWidth);
    needs.assign(text.size() + 1, 0);
    widths[0] = 0;
    FontTable* fontTable = font ? table(font) : nullptr;
    if (!fontTable)
        return false;
    struct PrefixVisitor {
        int* widths;
        uint8_t* needs;
        void character(size_t at, int reached, unsigned seen)
        {
            widths[at] = reached;
            needs[at] = static_cast<uint8_t>(seen);
        }
        void inside(size_t, size_t) {}
    } visitor { widths.data(), needs.data() };
    int total = 0;
    size_t stop = 0;
    unsigned seen = 0;
    if (!walk(*fontTable, text, total, stop, seen, visitor)) {
        widths.assign(text.size() + 1, UnknownWidth);
        return false;
    }
    // Every beginning that reaches past the place where the walk stopped is read only as far as
    // there too: it is as wide as the whole text and needs what the whole text needs.
    for (size_t at = stop + 1; at <= text.size(); ++at) {
        widths[at] = total;
        needs[at] = static_cast<uint8_t>(seen);
    }
    if (stop == text.size()) {
        widths[stop] = total;
        needs[stop] = static_cast<uint8_t>(seen);
    }
    return true;
}

// The beginnings of a text drawn run by run are cut into the same runs as the whole text, up to
// the last, which is a beginning of the whole text's run there: each run is walked once, and a
// beginning's width is the sum of the runs before it and what the walk of its last run reached.
bool TextMeasures::prefixWidths(const FontChain& chain, std::string_view text, std::vector<int>& widths)
{
    widths.assign(text.size() + 1, UnknownWidth);
    widths[0] = 0;
    if (chain.count == 0)
        return false;
    m_places.clear();
    m_runs.clear();
    m_runText.clear();
    constexpr size_t NoRun = SIZE_MAX;
    auto note = [&](size_t at) { m_places.push_back(PlaceInRuns { at, m_runs.empty() ? NoRun : m_runs.size() - 1, m_runText.size() }); };
    // The fonts' tables are looked up once for the whole text, not for every character; room is
    // made for all of them first, so that taking one in never forgets another.
    if (m_fonts.size() + chain.count > MostFonts)
        m_fonts.clear();
    FontTable* tables[FontChain::Most] = {};
    for (size_t k = 0; k < chain.count; ++k)
        tables[k] = chain.fonts[k] ? table(chain.fonts[k]) : nullptr;
    auto has = [&](size_t k, uint16_t character) {
        if (!tables[k])
            return TTF_GlyphIsProvided(chain.fonts[k], character) != 0;
        const Glyph* glyph = tables[k]->glyph(character);
        return glyph && glyph->index != 0;
    };
    for (size_t i = 0; i < text.size();) {
        note(i);
        size_t length = 1;
        uint32_t character = decodeCharacter(text, i, length);
        i += length;
        if (character == ByteOrderMark)
            continue;
        if (character > 0xFFFF || character == SwappedByteOrderMark)
            character = ReplacementCharacter;
        TTF_Font* const font = fontHaving(chain, static_cast<uint16_t>(character), has);
        if (m_runs.empty() || m_runs.back().font != font)
            m_runs.push_back(Run { font, m_runText.size(), m_runText.size() });
        appendUtf8(m_runText, character);
        m_runs.back().end = m_runText.size();
    }
    note(text.size());

    // What the walk of each run reached at each of its characters, by place in the run text, and
    // the widths of whole runs.
    m_reached.assign(m_runText.size() + 1, UnknownWidth);
    m_runWidths.assign(m_runs.size(), 0);
    m_runStops.assign(m_runs.size(), 0);
    for (size_t r = 0; r < m_runs.size(); ++r) {
        const Run& run = m_runs[r];
        FontTable* fontTable = run.font ? table(run.font) : nullptr;
        if (!fontTable)
            return false;
        struct RunVisitor {
            int* reached;
            void character(size_t at, int width, unsigned) { reached[at] = width; }
            void inside(size_t, size_t) {}
        } visitor { m_reached.data() + run.begin };
        size_t stop = 0;
        unsigned seen = 0;
        if (!walk(*fontTable, std::string_view(m_runText).substr(run.begin, run.end - run.begin), m_runWidths[r], stop, seen,
                visitor))
            return false;
        m_runStops[r] = run.begin + stop;
    }
    int before = 0;
    size_t counted = 0;  // the runs summed in before
    for (const PlaceInRuns& place : m_places) {
        if (place.run == NoRun) {
            widths[place.at] = 0;
            continue;
        }
        while (counted < place.run)
            before += m_runWidths[counted++];
        const Run& run = m_runs[place.run];
        if (place.offset == run.end)
            widths[place.at] = before + m_runWidths[place.run];
        else if (place.offset <= m_runStops[place.run] && m_reached[place.offset] != UnknownWidth)
            widths[place.at] = before + m_reached[place.offset];
    }
    return true;
}

// A beginning put in display order is a run-by-run drawing of its characters, some of them
// mirrored, the steering marks left out, in an order not known here. Whatever the order, a run of
// one font reaches from its pen's start to the end of its last advance, moved by the kerning of
// the pairs that meet in it, and no farther than the glyphs' overhangs to the left and to the
// right: so its width is at least the sum of its advances less the kerning of its pairs, and at
// most that sum with the kerning, every glyph's overhang to the left and to the right. Every pair
// is counted with its left glyph, by the largest kerning that glyph has with any glyph of the text
// in the same font. Letters that change their form beside their neighbours, and characters that
// end the font engine's reading, are not bounded: the bounds are not given.
bool TextMeasures::prefixBounds(const FontChain& chain, std::string_view text, std::vector<int>& least, std::vector<int>& most)
{
    constexpr int Widest = INT32_MAX / 2;
    least.assign(text.size() + 1, 0);
    most.assign(text.size() + 1, Widest);
    if (chain.count == 0)
        return false;
    if (m_fonts.size() + chain.count > MostFonts)
        m_fonts.clear();
    FontTable* tables[FontChain::Most] = {};
    for (size_t k = 0; k < chain.count; ++k) {
        tables[k] = chain.fonts[k] ? table(chain.fonts[k]) : nullptr;
        if (chain.fonts[k] && !tables[k])
            return false;
    }
    // The glyph a character is drawn with: its font's place in the chain and its metrics.
    using Drawn = DrawnGlyph;
    auto drawnAs = [&](uint32_t character, Drawn& drawn) {
        if (character > 0xFFFF || character == SwappedByteOrderMark)
            character = ReplacementCharacter;
        const uint16_t code = static_cast<uint16_t>(character);
        drawn.font = 0;
        for (size_t k = 0; k < chain.count; ++k) {
            const Glyph* glyph = tables[k] ? tables[k]->glyph(code) : nullptr;
            if (glyph && glyph->index != 0) {
                drawn.font = k;
                break;
            }
        }
        drawn.glyph = tables[drawn.font] ? tables[drawn.font]->glyph(code) : nullptr;
        // The bounds take every advance to move the pen forward.
        return drawn.glyph != nullptr && drawn.glyph->advance >= 0;
    };
    using Bounded = BoundedCharacter;
    std::vector<Bounded>& characters = m_bounded;
    characters.clear();
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        const uint32_t character = decodeCharacter(text, i, length);
        const CharacterInOrder order = characterInOrder(character);
        if (character == 0 || order.joins)
            return false;
        Bounded bounded { i, order.removed, {}, 1 };
        if (!drawnAs(character, bounded.forms[0]))
            return false;
        if (order.mirrored != character) {
            if (!drawnAs(order.mirrored, bounded.forms[1]))
                return false;
            bounded.formCount = 2;
        }
        characters.push_back(bounded);
        i += length;
    }
    // The glyphs of the text in each font, for the largest kerning of each glyph.
    std::vector<uint32_t>* glyphs = m_fontGlyphs;
    for (size_t k = 0; k < chain.count; ++k)
        glyphs[k].clear();
    for (const Bounded& bounded : characters)
        for (size_t f = 0; f < bounded.formCount; ++f)
            if (bounded.forms[f].glyph->index != 0)
                glyphs[bounded.forms[f].font].push_back(bounded.forms[f].glyph->index);
    for (size_t k = 0; k < chain.count; ++k) {
        std::sort(glyphs[k].begin(), glyphs[k].end());
        glyphs[k].erase(std::unique(glyphs[k].begin(), glyphs[k].end()), glyphs[k].end());
    }
    auto largestKerning = [&](const Drawn& drawn) -> int {
        FontTable& font = *tables[drawn.font];
        if (!font.kerning || drawn.glyph->index == 0)
            return 0;
        int largest = 0;
        for (uint32_t right : glyphs[drawn.font]) {
            int32_t kerning = 0;
            if ((drawn.glyph->index | right) < SquareSide && font.kernSquare[drawn.glyph->index * SquareSide + right] != NotAsked)
                kerning = font.kernSquare[drawn.glyph->index * SquareSide + right];
            else
                kerning = font.askKern(drawn.glyph->index, right);
            largest = std::max(largest, kerning < 0 ? -kerning : kerning);
        }
        return largest;
    };
    int64_t low = 0;
    int64_t high = 0;
    for (const Bounded& bounded : characters) {
        least[bounded.at] = static_cast<int>(std::max<int64_t>(low, 0));
        most[bounded.at] = static_cast<int>(std::min<int64_t>(high, Widest));
        if (bounded.removed)
            continue;
        int64_t fewest = INT32_MAX;
        int64_t widest = 0;
        for (size_t f = 0; f < bounded.formCount; ++f) {
            const Glyph& glyph = *bounded.forms[f].glyph;
            const int kerning = largestKerning(bounded.forms[f]);
            fewest = std::min<int64_t>(fewest, int64_t(glyph.advance) - kerning);
            widest = std::max<int64_t>(widest, int64_t(glyph.right) + std::max(0, -glyph.minx) + kerning);
        }
        low += fewest;
        high += widest;
    }
    least[text.size()] = static_cast<int>(std::max<int64_t>(low, 0));
    most[text.size()] = static_cast<int>(std::min<int64_t>(high, Widest));
    return true;
}
