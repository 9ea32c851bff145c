#pragma once

// Text widths from glyph metrics remembered once per font: the same figure the font engine's
// UTF-8 text-size function gives, made by the same arithmetic from the same glyph metrics and
// kerning, without loading glyphs and converting the text on every call.

#include <SDL/SDL_ttf.h>

#include <array>
#include <cstdint>
#include <memory>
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

    // Every space (0x20) of the text, in order, with the width of the text before it, as width()
    // gives it for that part alone. False as for width().
    struct SpaceWidth {
        size_t position;
        int width;
    };
    bool spaceWidths(TTF_Font* font, std::string_view text, std::vector<SpaceWidth>& spaces);

    // Forgets every font; called whenever fonts are closed, as a new font may get the address of
    // an old one.
    void forget();

private:
    struct Glyph {
        int32_t minx = 0;
        int32_t right = 0;  // the farther of the advance and the glyph's right edge
        int32_t advance = 0;
        uint32_t index = 0;
    };
    enum class GlyphState : uint8_t { Unknown, Known, Failed };
    struct GlyphPage {
        std::array<Glyph, 256> glyphs;
        std::array<GlyphState, 256> states {};
    };
    struct FontTable;

    FontTable* table(TTF_Font* font);
    template <typename Visitor>
    static bool walk(FontTable& fontTable, std::string_view text, int& result, size_t& stop, Visitor& visitor);

    std::vector<std::unique_ptr<FontTable>> m_fonts;
    std::vector<SpaceWidth> m_spaces;
};
