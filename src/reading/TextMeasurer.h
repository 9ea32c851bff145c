#pragma once

#include "display/SpaceWidth.h"

#include <cstdint>
#include <string_view>
#include <vector>

// What the rows of a line are measured with: the width of a text and the widths up to each of its
// spaces, all in one font. The program measures with the display's reading font
// (ReadingFontMeasurer); the wrapping and the page composition know nothing else of the font, so
// that they can also be run with simple widths of a test's own.
class TextMeasurer {
public:
    // Tells one set of widths from another. Breaks made with widths of one identity stay true
    // while the measurer gives the same identity; any change of the widths must change it.
    struct Identity {
        const void* font = nullptr;
        uint64_t generation = 0;

        bool operator==(const Identity& other) const { return font == other.font && generation == other.generation; }
        bool operator!=(const Identity& other) const { return !(*this == other); }
    };

    virtual ~TextMeasurer() = default;

    // The width of the text in pixels.
    virtual int width(std::string_view text) = 0;
    // Every space (0x20) of the text, in order, with the width of the text before it as width()
    // gives it for that part alone. The list is the measurer's own and stays as it is until its
    // next call.
    virtual const std::vector<SpaceWidth>& spaceWidths(std::string_view text) = 0;
    virtual Identity identity() const = 0;

    // The width of every beginning of the text, as width() gives it for that beginning alone:
    // element p for the first p bytes, p from 0 to the text's size, or UnknownWidth where it
    // was not measured together with the others (the caller then asks width()). A measurer that
    // can measure all beginnings in one walk of the text says so here; this one measures none.
    // The list is the measurer's own and stays as it is until its next call.
    static constexpr int UnknownWidth = -1;
    virtual const std::vector<int>& prefixWidths(std::string_view text)
    {
        m_unknownWidths.assign(text.size() + 1, UnknownWidth);
        return m_unknownWidths;
    }

    // Bounds of the widths that the last prefixWidths left unknown: least[p] <= width() of the
    // first p bytes <= most[p]; null when it knows none.
    struct WidthBounds {
        std::vector<int> least;
        std::vector<int> most;
    };
    virtual const WidthBounds* prefixWidthBounds() const { return nullptr; }

private:
    std::vector<int> m_unknownWidths;
};
