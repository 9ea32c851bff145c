#include "reading/BreakOpportunities.h"

#include <linebreak.h>

namespace {

// The language the rules are asked for: Chinese, whose tailoring treats the curly quotation marks
// as opening and closing punctuation and the small kana as ordinary letters, as Chinese and
// Japanese text both expect.
const char* const RulesLanguage = "zh";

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
