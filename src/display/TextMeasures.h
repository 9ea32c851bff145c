#pragma once

// Text widths from glyph metrics remembered once per font: the same figure the font engine's
// UTF-8 text-size function gives, made by the same arithmetic from the same glyph metrics and
// kerning, without loading glyphs and converting the text on every call.

#include "display/SpaceWidth.h"

#include <SDL/SDL_ttf.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TextMeasures {
public:
    TextMeasures();
    ~TextMeasures();
    TextMeasures(const TextMeasures&) = delete;
    TextMeasures& operator=(const TextMeasures&) = delete;

    // The width of the text in the font, as the font engine measures it when the text is followed
    // by zero bytes. False when the font engine must be asked itself: a style or font setting
    // whose arithmetic is not reproduced here, or a glyph whose metrics cannot be had.
    bool width(TTF_Font* font, std::string_view text, int& width);

    // What a text asks for besides the font engine's own drawing (TextNeeds bits).
    enum TextNeeds : unsigned {
        // Right-to-left letters, Arabic numbers, direction marks or byte-order marks: the text
        // must be put in display order (TextLayout) first.
        Reordering = 1,
        // A character this font has no glyph for, a character beyond 16 bits, or bytes that are
        // no well-formed UTF-8: the text must be cut into runs of other fonts (and U+FFFD).
        OtherFonts = 2,
    };
    // As width(), also telling what the text needs.
    bool width(TTF_Font* font, std::string_view text, int& width, unsigned& needs);

    // The fonts a text is drawn with: each character with the first of them that has its glyph,
    // or with the first when none has it. Characters beyond 16 bits and bytes that are no
    // well-formed UTF-8 are drawn as U+FFFD.
    struct FontChain {
        static constexpr size_t Most = 4;
        TTF_Font* fonts[Most] = {};
        size_t count = 0;
    };
    // One run of a text cut for drawing: its font and its characters, as UTF-8 in runText.
    struct Run {
        TTF_Font* font;
        size_t begin;
        size_t end;
    };
    // Cuts a text (in the order it is shown) into runs of one font each.
    void cutRuns(const FontChain& chain, std::string_view text, std::vector<Run>& runs, std::string& runText);
    // The width of a text drawn run by run, each run in its own font: the sum of what the font
    // engine measures for each run. False as for width() when a run must be measured by the font
    // engine itself.
    bool width(const FontChain& chain, std::string_view text, int& width);

    // Every space (0x20) of the text, in order, with the width of the text before it, as width()
    // gives it for that part alone. False as for width().
    using SpaceWidth = ::SpaceWidth;
    bool spaceWidths(TTF_Font* font, std::string_view text, std::vector<SpaceWidth>& spaces);
    // As spaceWidths(), also telling what the whole text needs (see TextNeeds).
    bool spaceWidths(TTF_Font* font, std::string_view text, std::vector<SpaceWidth>& spaces, unsigned& needs);

    // The width of every beginning of the text, as width() gives it for that beginning alone,
    // all measured in one walk: widths[p] for the first p bytes, p from 0 to the text's size,
    // and needs[p] what they need (TextNeeds). A beginning that ends inside a character is
    // UnknownWidth. False as for width(), with every width but the first unknown.
    static constexpr int UnknownWidth = -1;
    bool prefixWidths(TTF_Font* font, std::string_view text, std::vector<int>& widths, std::vector<uint8_t>& needs);
    // The same for a text drawn run by run, as width(chain, ...) gives it for each beginning.
    bool prefixWidths(const FontChain& chain, std::string_view text, std::vector<int>& widths);

    // Bounds of the widths of the text's beginnings as they are drawn run by run in display order,
    // however their characters come to be ordered there (mirrored or not, the steering marks left
    // out): least[p] and most[p] for the first p bytes at every character start; 0 and a very
    // large width inside a character. False when no bounds are known: a letter that changes its
    // form beside its neighbours, a character 0, or a glyph whose metrics cannot be had.
    bool prefixBounds(const FontChain& chain, std::string_view text, std::vector<int>& least, std::vector<int>& most);

    // Forgets every font; called whenever fonts are closed, as a new font may get the address of
    // an old one.
    void forget();

private:
    struct Glyph {
        int32_t minx = 0;
        int32_t right = 0;  // the farther of the advance and the glyph's right edge
        int32_t advance = 0;
        uint32_t index = 0;
        unsigned needs = 0;  // TextNeeds of the character in this font
    };
    enum class GlyphState : uint8_t { Unknown, Known, Failed };
    struct GlyphPage {
        std::array<Glyph, 256> glyphs;
        std::array<GlyphState, 256> states {};
    };
    struct FontTable;

    FontTable* table(TTF_Font* font);
    template <typename Visitor>
    static bool walk(FontTable& fontTable, std::string_view text, int& result, size_t& stop, unsigned& needs,
        Visitor& visitor);
    // Whether the font has a glyph for the character.
    bool provides(TTF_Font* font, uint16_t character);

    std::vector<std::unique_ptr<FontTable>> m_fonts;
    std::vector<SpaceWidth> m_spaces;
    std::vector<Run> m_runs;
    std::string m_runText;
    // Working lists of the widths of beginnings drawn run by run.
    struct PlaceInRuns {
        size_t at;      // where a beginning of the text ends
        size_t run;     // the run it ends in
        size_t offset;  // where it ends in the run text
    };
    std::vector<PlaceInRuns> m_places;
    std::vector<int> m_reached;
    std::vector<int> m_runWidths;
    std::vector<size_t> m_runStops;
    // Working lists of prefixBounds.
    struct DrawnGlyph {
        size_t font;  // its font's place in the chain
        const Glyph* glyph;
    };
    struct BoundedCharacter {
        size_t at;
        bool removed;
        DrawnGlyph forms[2];  // as written, and mirrored
        size_t formCount;
    };
    std::vector<BoundedCharacter> m_bounded;
    std::vector<uint32_t> m_fontGlyphs[FontChain::Most];
};
