#pragma once

// Where a row may end besides at a space: between two characters of which at least one is
// Chinese, Japanese or Korean, where the Unicode line-breaking rules allow it. The rules are
// libunibreak's, asked about the two characters alone, so that whether a row may end between two
// characters depends on nothing else: the wrapping of a part of a line then finds the same places
// as the wrapping of the whole line.

#include <cstddef>
#include <string_view>

// Whether the character belongs to the Chinese, Japanese or Korean scripts: ideographs, kana,
// hangul, bopomofo, and their punctuation, symbols and full-width forms.
bool isCjkCharacter(char32_t character);

// Whether a row may end between the two characters: one of them is a CJK character, neither is a
// space (the spaces are break places of their own), and the line-breaking rules allow a break
// there. So a row never starts with closing punctuation (，。」) nor ends with opening punctuation
// (「（).
bool mayBreakBetween(char32_t before, char32_t after);
