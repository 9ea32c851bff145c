#include "reading/TextEncoding.h"

#include "reading/CodePageTable.h"
#include "platform/Utf8.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <new>

namespace {

bool hasUtf16Mark(std::string_view text)
{
    return text.size() >= 2
        && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
}

// The detector reads a sample: all of a short text; of a long one, its first lines (where a
// byte-order mark would be) and about 3.5 KB from shortly before where the text stops being plain
// (its first byte that is not UTF-8, or its first escape sequence), so that a long English preface
// does not hide the encoding of what follows. The sample is cut after a byte below 0x40 (a line
// end, a space, a digit or a sign), which no multi-byte encoding uses inside a character, so that
// it starts with a whole character.
constexpr size_t SampleSize = 4 * 1024;
constexpr size_t HeadSize = 512;

size_t cutAfterLowByte(std::string_view text, size_t position, size_t lookBack)
{
    size_t floor = position > lookBack ? position - lookBack : 0;
    for (size_t at = position; at > floor; --at)
        if (static_cast<unsigned char>(text[at - 1]) < 0x40)
            return at;
    return position;
}

std::string detect(std::string_view text, size_t notPlain)
{
    uchardet_t detector = uchardet_new();
    if (!detector)
        throw std::bad_alloc();
    if (text.size() <= SampleSize || notPlain < SampleSize / 2) {
        size_t size = std::min(text.size(), SampleSize);
        if (size < text.size())
            size = cutAfterLowByte(text, size, 256);
        uchardet_handle_data(detector, text.data(), size);
    } else {
        size_t head = cutAfterLowByte(text, HeadSize, HeadSize);
        uchardet_handle_data(detector, text.data(), head);
        size_t from = std::max(head, cutAfterLowByte(text, notPlain, 256));
        size_t size = std::min(text.size() - from, SampleSize - HeadSize);
        if (from + size < text.size())
            size = cutAfterLowByte(text, from + size, 256) - from;
        uchardet_handle_data(detector, text.data() + from, size);
    }
    uchardet_data_end(detector);
    const char* name = uchardet_get_charset(detector);
    std::string encoding = name ? name : "";
    uchardet_delete(detector);
    // ASCII and UTF-8 stay as they are. The C1 control codes of ISO-8859-1 never appear in text;
    // Windows-1252 has its typographic characters there and is the same everywhere else, so the
    // superset is read (as web browsers do).
    if (encoding == "ASCII" || encoding == "UTF-8")
        return "";
    return encoding == "ISO-8859-1" ? "WINDOWS-1252" : encoding;
}

// UTF-16 without a byte-order mark, from its zero bytes: the high byte of every Latin letter, digit
// and sign. More than half of the even bytes of the first kilobytes zero and fewer of the odd ones
// is big-endian, the other way round little-endian. (The detector knows no UTF-16 without a mark,
// and the text is valid UTF-8 to a check, its zero bytes being ASCII.)
std::string utf16WithoutMark(std::string_view text)
{
    const size_t sample = std::min(text.size(), SampleSize) & ~size_t(1);
    size_t zeros[2] = { 0, 0 };
    for (size_t i = 0; i < sample; ++i)
        zeros[i % 2] += text[i] == '\0' ? 1 : 0;
    const size_t half = sample / 4;
    if (sample == 0 || (zeros[0] > half) == (zeros[1] > half))
        return "";
    return zeros[0] > half ? "UTF-16BE" : "UTF-16LE";
}

// Where a 7-bit text holds its first escape sequence of ISO-2022 (ESC $ or ESC (), or NotFound.
size_t firstIso2022Escape(std::string_view text)
{
    size_t escape = text.find("\x1B$");
    escape = std::min(escape, text.find("\x1B("));
    if (escape == std::string_view::npos)
        return NotFound;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return NotFound;
    return escape;
}

// Whether the text's only bytes above ASCII are the Windows-1252 typographic bytes that
// ConvertExtended replaces (0x85, 0x91-0x94, 0x97). Runs of ASCII are passed eight bytes at a time.
bool onlyTypographicBytes(std::string_view text)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        uint64_t word;
        if (end - at >= 8 && (std::memcpy(&word, at, 8), (word & 0x8080808080808080ull) == 0)) {
            at += 8;
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(*at++);
        if (byte >= 0x80 && byte != 0x85 && (byte < 0x91 || byte > 0x94) && byte != 0x97)
            return false;
    }
    return true;
}

// Converts the whole text with iconv, into a buffer that grows when the text needs more room
// (UTF-16 and the multi-byte encodings take at most half as much again), and is shrunk to what
// was written at the end.
bool convertThroughIconv(std::string_view text, iconv_t toUtf8, TextBuffer& converted, size_t& size)
{
    size_t capacity = text.size() + text.size() / 2 + 16;
    TextBuffer bytes(static_cast<char*>(std::malloc(capacity)));
    if (!bytes)
        throw std::bad_alloc();
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    size_t written = 0;
    bool flushing = false;
    for (;;) {
        char* out = bytes.get() + written;
        size_t outLeft = capacity - written;
        // At the end, the converter may still hold a character it was waiting to complete.
        const size_t result = flushing ? iconv(toUtf8, nullptr, nullptr, &out, &outLeft)
                                       : iconv(toUtf8, &in, &inLeft, &out, &outLeft);
        written = static_cast<size_t>(out - bytes.get());
        if (result != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            flushing = true;
            continue;
        }
        if (errno != E2BIG)
            return false;
        capacity *= 2;
        char* grown = static_cast<char*>(std::realloc(bytes.get(), capacity));
        if (!grown)
            throw std::bad_alloc();
        bytes.release();
        bytes.reset(grown);
    }
    char* const kept = bytes.release();
    char* const shrunk = static_cast<char*>(std::realloc(kept, std::max<size_t>(written, 1)));
    converted.reset(shrunk ? shrunk : kept);
    size = written;
    return true;
}

}

Detection detectEncoding(std::string_view text)
{
    Detection found;
    // iconv's "UTF-16" reads the mark, takes the byte order from it and drops it.
    if (hasUtf16Mark(text)) {
        found.encoding = "UTF-16";
        return found;
    }
    found.encoding = utf16WithoutMark(text);
    if (!found.encoding.empty())
        return found;
    const size_t firstInvalid = firstInvalidUtf8(text);
    if (firstInvalid == NotFound) {
        const size_t escape = firstIso2022Escape(text);
        if (escape != NotFound)
            found.encoding = detect(text, escape);
        found.validUtf8 = found.encoding.empty();
        return found;
    }
    // The detector cannot tell a code page from a few quotes (it names Windows-1250, -1258 or a
    // Macintosh code page for a short English text), and the clean-up has always taken these
    // bytes as Windows-1252.
    found.encoding = onlyTypographicBytes(text) ? "WINDOWS-1252" : detect(text, firstInvalid);
    return found;
}

bool convertToUtf8(TextBuffer& text, size_t& size, const std::string& encoding)
{
    iconv_t toUtf8 = iconv_open("UTF-8", encoding.c_str());
    if (toUtf8 == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "Couldn't convert the text from %s to UTF-8: %s; it is shown as read\n",
            encoding.c_str(), std::strerror(errno));
        return false;
    }
    std::unique_ptr<CodePage> page(new CodePage);
    bool done = false;
    try {
        if (makeCodePage(toUtf8, *page)) {
            done = convertByCodePage(text, size, *page);
        } else {
            TextBuffer converted;
            size_t convertedSize = 0;
            done = convertThroughIconv(std::string_view(text.get(), size), toUtf8, converted, convertedSize);
            if (done) {
                text = std::move(converted);
                size = convertedSize;
            }
        }
    } catch (...) {
        iconv_close(toUtf8);
        throw;
    }
    iconv_close(toUtf8);
    return done;
}
