#pragma once
// Whether a text is valid UTF-8, found one character at a time: what the validity check, which
// looks at many bytes at once, is compared with.

#include "platform/Utf8.h"

#include <string>

namespace testing_support {

inline bool validByWalking(const std::string& text)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = at + text.size();
    while (at < end) {
        const size_t length = utf8CharacterLength(at, end);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

}
