#include "settings/ValueReaders.h"

#include "platform/HexDigits.h"
#include "settings/TextFields.h"

#include <vector>

namespace {

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value of a digit in the base (at most 16), or -1 when the character is not one.
int digitValue(char c, int base)
{
    const int value = hexDigitValue(c);
    return value < base ? value : -1;
}

// Reads the digits of the base from position i on, held within 32 bits with their sign.
int32_t readDigits(const std::string& text, size_t i, int base, bool negative)
{
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        int digit = digitValue(text[i], base);
        if (digit < 0)
            break;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            magnitude = limit;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// Skips leading white space and one sign; returns the position of the first digit.
size_t skipBlankAndSign(const std::string& text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && isWhiteSpace(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

}

int32_t readDecimal(const std::string& text)
{
    bool negative;
    size_t i = skipBlankAndSign(text, negative);
    return readDigits(text, i, 10, negative);
}

int32_t readButtonCode(const std::string& text)
{
    bool negative;
    size_t i = skipBlankAndSign(text, negative);
    if (i < text.size() && text[i] == '0') {
        // "0x" counts as the start of a hexadecimal number only when a hexadecimal digit
        // follows; otherwise the "0" alone is the number.
        bool hexMark = i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X');
        if (hexMark && i + 2 < text.size() && digitValue(text[i + 2], 16) >= 0)
            return readDigits(text, i + 2, 16, negative);
        return readDigits(text, i, 8, negative);
    }
    return readDigits(text, i, 10, negative);
}

Colour readColour(const std::string& text)
{
    int32_t components[3] = { 0, 0, 0 };
    for (size_t c = 0; c < 3; ++c)
        components[c] = readHexDigits(text, c * 2, 2);
    return Colour { components[0], components[1], components[2] };
}

std::vector<BindingPiece> readBindingPieces(const std::string& text)
{
    std::vector<BindingPiece> pieces;
    for (const std::string& piece : splitFields(text, ",")) {
        const size_t plus = piece.find('+');
        if (plus == std::string::npos)
            pieces.push_back({ readButtonCode(piece), std::nullopt });
        else
            pieces.push_back({ readButtonCode(piece.substr(0, plus)), readButtonCode(piece.substr(plus + 1)) });
    }
    return pieces;
}

void readBinding(const std::string& text, Binding& binding)
{
    const std::vector<BindingPiece> pieces = readBindingPieces(text);
    for (size_t p = 0; p < pieces.size() && p < 3; ++p) {
        ButtonPair& pair = binding.pairs[p];
        pair.first = pieces[p].first;
        pair.second = pieces[p].second.value_or(NoButton);
    }
}
