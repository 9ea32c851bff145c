#pragma once

#include "reading/TextMeasurer.h"

class Display;

// Measures with the display's reading font, as it is now: the widths the rows are drawn with.
// Its identity changes whenever the display reopens its fonts or changes its size.
class ReadingFontMeasurer : public TextMeasurer {
public:
    explicit ReadingFontMeasurer(Display& display) : m_display(display) {}

    int width(std::string_view text) override;
    const std::vector<SpaceWidth>& spaceWidths(std::string_view text) override;
    Identity identity() const override;
    const std::vector<int>& prefixWidths(std::string_view text) override;
    const WidthBounds* prefixWidthBounds() const override { return m_bounds.least.empty() ? nullptr : &m_bounds; }

private:
    Display& m_display;
    std::vector<SpaceWidth> m_spaces;
    std::vector<int> m_widths;
    WidthBounds m_bounds;
};
