#pragma once

#include <string>
#include <vector>

// Cuts the text at every byte of the delimiter set, keeping empty fields.
std::vector<std::string> splitFields(const std::string& text, const std::string& delimiters);

// The text without the bytes of the set at both ends.
std::string trimBytes(const std::string& text, const std::string& bytes);
