#pragma once

#include "display/Colour.h"
#include "input/Buttons.h"

#include <cstdint>
#include <string>

// Converters from the value texts of lumora.cfg to the kinds of setting. None of them fails: a
// text that does not fit its kind gives the number read up to the first character that does not
// fit, and no digit gives 0.

// A decimal whole number: leading white space and one sign are allowed, reading stops at the
// first character that is not a digit. Numbers beyond 32 bits are held at the nearest limit.
int32_t readDecimal(const std::string& text);

// A whole number in automatic base: as readDecimal, but "0x" or "0X" starts a hexadecimal number
// and a leading "0" an octal one.
int32_t readAutoBase(const std::string& text);

// Six hexadecimal digits, two per component in the order red, green, blue. Each pair is read up
// to its first character that is not a hexadecimal digit; a component that the text does not
// reach is 0, and characters after the sixth are ignored.
Colour readColour(const std::string& text);

// Up to three pairs separated by ",", each a first code, optionally "+" and a second code; codes
// in automatic base. Pairs after the last piece keep what the binding held. Codes are kept as
// read, also outside the pad's range: the button pad never matches those.
void readBinding(const std::string& text, Binding& binding);
