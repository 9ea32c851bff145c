#pragma once

// Walking UTF-8 text one character at a time.

#include <cstddef>
#include <string>
#include <string_view>

// The number of bytes of the UTF-8 sequence that starts at position i, never reaching past end.
// A byte that leads no sequence (a continuation byte, 0xFE, 0xFF) counts as one character of its
// own, and a sequence cut short by the end ends there.
size_t sequenceLength(std::string_view text, size_t i, size_t end);

// Number of UTF-8 characters in the text.
unsigned countCharacters(const std::string& text);
