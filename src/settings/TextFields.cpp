/*
 * Cuts and trims text, taking the second argument as a set of single bytes, not a substring.
 */
#include "settings/TextFields.h"

std::vector<std::string> splitFields(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos) {
            // For "5," start equals size() here, which substr accepts, giving a last empty field.
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string trimBytes(const std::string& text, const std::string& bytes)
{
    size_t first = text.find_first_not_of(bytes);
    if (first == std::string::npos)
        return std::string();
    // Some byte outside the set exists here, so last is at least first.
    size_t last = text.find_last_not_of(bytes);
    return text.substr(first, last - first + 1);
}
