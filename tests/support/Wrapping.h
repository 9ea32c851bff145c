#pragma once

// Oracles of the tests for rows: a line cut into the texts of its rows, characters counted and
// reversed, and a measurer of simple widths that needs no font.

#include "reading/TextMeasurer.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Cuts one logical line into the texts of its rows as the page composition cuts it (with the
// remembered breaks' piece cursor), measured with the measurer for the text width.
std::vector<std::string> wrapLine(const std::string& text, TextMeasurer& measurer, int textWidth);
// The same with the display's reading font and text width as they are now.
std::vector<std::string> wrapLine(const std::string& text);

// The number of UTF-8 characters of the text: a sequence is counted by its lead byte (up to six
// bytes, cut at the end of the text), a byte that leads nothing is a character of its own.
unsigned countCharacters(const std::string& text);
// The text with its UTF-8 characters, counted as above, in reverse order.
std::string reverseCharacters(const std::string& text);

// Widths without a font: every character (a UTF-8 sequence as sequenceLength cuts it) is one
// pixel wide unless the table gives it another width. A text's width is the sum of its
// characters'; the space widths are the widths before each space. Changing the table changes the
// measurer's identity.
class TabledMeasurer : public TextMeasurer {
public:
    explicit TabledMeasurer(std::map<std::string, int> widths = {}) : m_widths(std::move(widths)) {}

    void setWidth(const std::string& character, int width)
    {
        m_widths[character] = width;
        ++m_generation;
    }
    // How many times a width was asked for.
    size_t widthCalls() const { return m_widthCalls; }

    int width(std::string_view text) override;
    const std::vector<SpaceWidth>& spaceWidths(std::string_view text) override;
    Identity identity() const override { return Identity { this, m_generation }; }

private:
    int characterWidth(std::string_view character) const;
    int sum(std::string_view text) const;

    std::map<std::string, int> m_widths;
    std::vector<SpaceWidth> m_spaces;
    uint64_t m_generation = 1;
    size_t m_widthCalls = 0;
};

}
