#include "reading/ReadingFontMeasurer.h"

#include "display/Display.h"

int ReadingFontMeasurer::width(std::string_view text) { return m_display.textWidth(text, m_display.mainFont); }

const std::vector<SpaceWidth>& ReadingFontMeasurer::spaceWidths(std::string_view text)
{
    m_display.spaceWidths(text, m_spaces, m_display.mainFont);
    return m_spaces;
}

const std::vector<int>& ReadingFontMeasurer::prefixWidths(std::string_view text)
{
    m_display.prefixWidths(text, m_widths, m_display.mainFont, &m_bounds.least, &m_bounds.most);
    return m_widths;
}

// The font alone does not tell the layout: a font closed and another opened may get the same
// address, so the count of the display's refreshes is part of it.
TextMeasurer::Identity ReadingFontMeasurer::identity() const
{
    return Identity { m_display.mainFont, m_display.layoutGeneration };
}
