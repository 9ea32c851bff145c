#pragma once

#include "display/Colour.h"
#include "input/Buttons.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Converters from the value texts of lumora.cfg to the kinds of setting: the one reading of each
// kind, used by the settings loader and by the editor's pages alike, so that a stored value means
// the same on the screen that edits it as in the program that uses it. None of them fails: a text
// that does not fit its kind gives the number read up to the first character that does not fit,
// and no digit gives 0.
//
// The loader and the editor differ only in the values they keep, never in how they read one. The
// loader keeps what it reads but for three limits; the editor's pages offer narrower ranges, and a
// value outside them is shown as read until a step brings it under the page's rules:
//
//   Settings                    Read as          The loader keeps          The editor offers
//   MainFontSize, MenuFontSize  decimal          1..255, else the default  5..38
//                                                and one line on stderr
//   Speed, minSpeed             decimal          held in 50..250           0, or 100..250
//   Rotate                      decimal          0, 90, 180, 270, else 0   0, 90, 180, 270
//   KeyDelay, KeyRepeat         decimal          as read                   0..2000
//   LCDShutOff                  decimal          as read                   30..600
//   flags, ScrollBarPos         decimal          as read                   0 or 1
//   colours                     hexadecimal      0..255 per component      0..255 per component
//                               pairs
//   bindings                    codes in         as read                   0..18 per code, or none
//                               automatic base

// A decimal whole number: leading white space and one sign are allowed, reading stops at the
// first character that is not a digit. Numbers beyond 32 bits are held at the nearest limit.
int32_t readDecimal(const std::string& text);

// A button code: a whole number in automatic base, as readDecimal, but "0x" or "0X" starts a
// hexadecimal number and a leading "0" an octal one.
int32_t readButtonCode(const std::string& text);

// Six hexadecimal digits, two per component in the order red, green, blue. Each pair is read up
// to its first character that is not a hexadecimal digit; a component that the text does not
// reach is 0, and characters after the sixth are ignored.
Colour readColour(const std::string& text);

// One piece of a binding value: a first code and, when the piece holds a "+", the second code
// read from the text after the first "+".
struct BindingPiece {
    int32_t first;
    std::optional<int32_t> second;
};

// The pieces of a binding value, cut at every "," (an empty value is one empty piece), all of them,
// also those after the third; codes as readButtonCode reads them.
std::vector<BindingPiece> readBindingPieces(const std::string& text);

// Up to three pairs separated by ",", each a first code, optionally "+" and a second code: the
// first three pieces of readBindingPieces, a piece without a second code paired with NoButton.
// Pairs after the last piece keep what the binding held. Codes are kept as read, also outside the
// pad's range: the button pad never matches those.
void readBinding(const std::string& text, Binding& binding);
