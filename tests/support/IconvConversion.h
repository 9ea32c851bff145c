#pragma once
// A whole text converted from one encoding to another by the C library's iconv in one call: how
// the tests, the fuzz targets and the benchmark make documents in legacy encodings and check the
// loader's conversions against iconv's own.

#include <iconv.h>
#include <string>

namespace testing_support {

// Converts text from the encoding from to the encoding to into out, and says whether iconv could
// convert all of it. On failure out holds what was converted before the fault (nothing when iconv
// has no converter between the two).
inline bool convertWithIconv(const std::string& text, const char* to, const char* from, std::string& out)
{
    out.clear();
    iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1))
        return false;
    // Four bytes out for each byte in covers every pair used here (ASCII into UTF-16, a single-byte
    // code page's letter into three bytes of UTF-8); the end returns a stateful encoding to its
    // initial state.
    out.assign(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outAt = out.data();
    size_t outLeft = out.size();
    const bool ok = iconv(handle, &in, &inLeft, &outAt, &outLeft) != static_cast<size_t>(-1)
        && iconv(handle, nullptr, nullptr, &outAt, &outLeft) != static_cast<size_t>(-1);
    iconv_close(handle);
    out.resize(out.size() - outLeft);
    return ok;
}

}
