#pragma once

// The encoding that the encoding step names for a text, for tests that look only at that.

#include "reading/TextEncoding.h"

#include <string>
#include <string_view>

namespace testing_support {

// The encoding to convert the text from, as iconv names it; empty when it is taken as it is.
inline std::string detectedEncoding(std::string_view text)
{
    return detectEncoding(text).encoding;
}

}
