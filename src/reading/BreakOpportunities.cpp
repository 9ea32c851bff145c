#include "reading/BreakOpportunities.h"

#include <linebreak.h>

namespace {

constexpr char32_t Replacement = 0xFFFD;

// The language the rules are asked for: Chinese, whose tailoring treats the curly quotation marks
// as opening and closing punctuation and the small kana as ordinary letters, as Chinese and
// Japanese text both expect.
const char* const RulesLanguage = "zh";

}

char32_t characterOfSequence(std::string_view text, size_t i, size_t length)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return lead;
    size_t expected;
    char32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        expected = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        expected = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        expected = 4;
        value = lead & 0x07u;
    } else {
        return Replacement;
    }
    if (length != expected)
        return Replacement;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0u) != 0x80u)
            return Replacement;
        value = (value << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values beyond Unicode are not characters.
    static const char32_t Least[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (value < Least[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return Replacement;
    return value;
}

bool isCjkCharacter(char32_t c)
{
    if (c < 0x1100)
        return false;
    return (c <= 0x11FF)                      // Hangul jamo
        || (c >= 0x2E80 && c <= 0x2FDF)       // CJK radicals, Kangxi radicals
        || (c >= 0x2FF0 && c <= 0x9FFF)       // description characters, CJK symbols and punctuation,
                                              // kana, bopomofo, hangul compatibility jamo, kanbun,
                                              // enclosed and compatibility forms, ideographs
        || (c >= 0xA960 && c <= 0xA97F)       // Hangul jamo extended A
        || (c >= 0xAC00 && c <= 0xD7FF)       // Hangul syllables, jamo extended B
        || (c >= 0xF900 && c <= 0xFAFF)       // CJK compatibility ideographs
        || (c >= 0xFE10 && c <= 0xFE1F)       // vertical forms
        || (c >= 0xFE30 && c <= 0xFE4F)       // CJK compatibility forms
        || (c >= 0xFF00 && c <= 0xFFEF)       // half-width and full-width forms
        || (c >= 0x1B000 && c <= 0x1B16F)     // kana supplement and extended
        || (c >= 0x20000 && c <= 0x3FFFF);    // supplementary ideographs
}

bool mayBreakBetween(char32_t before, char32_t after)
{
    if (before == ' ' || after == ' ')
        return false;
    if (!isCjkCharacter(before) && !isCjkCharacter(after))
        return false;
    static const bool ready = [] {
        init_linebreak();
        return true;
    }();
    (void)ready;
    const int verdict = is_line_breakable(static_cast<utf32_t>(before), static_cast<utf32_t>(after), RulesLanguage);
    return verdict == LINEBREAK_ALLOWBREAK || verdict == LINEBREAK_MUSTBREAK;
}
