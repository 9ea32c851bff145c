#pragma once

// The encoding of a document's bytes: whether they are UTF-8 (the text is drawn as UTF-8), and if
// not, which encoding they are in and their conversion to UTF-8.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The length (1 to 4) of the valid UTF-8 character that begins at the first byte, or 0 when none
// does (a stray continuation byte, an overlong form, a surrogate, a code above U+10FFFF or a
// character cut off by the end). An ASCII byte is a character of length 1.
size_t utf8CharacterLength(const unsigned char* at, const unsigned char* end);

// Whether the whole text is valid UTF-8 (plain ASCII is).
bool isValidUtf8(std::string_view text);

// What the loader may leave to the clean-up. A text whose only bytes above ASCII are the
// Windows-1252 typographic bytes that ConvertExtended replaces (0x85, 0x91-0x94, 0x97) comes out
// of the conversion with those characters, which ConvertExtended then replaces by the same ASCII
// that it gives for the single bytes; when it is on, the conversion can be skipped.
enum class TypographicBytes { Convert, LeftToCleanUp };

// A document's text converted to UTF-8.
struct ConvertedText {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;

    std::string_view view() const { return std::string_view(bytes.get(), size); }
};

// Converts a document's bytes to UTF-8 when they are in another encoding, and tells whether it
// did. A UTF-16 byte-order mark (either order) means UTF-16. Otherwise valid UTF-8 (and plain
// ASCII) stays as it is; ASCII with only the Windows-1252 typographic bytes is Windows-1252; any
// other text is given to the character-set detector, and what it names (ISO-8859-1 read as its
// superset Windows-1252) is converted with iconv. The text stays as it is (false) when it is
// UTF-8 after all (the detector answers UTF-8 for mostly UTF-8 text with a few damaged bytes),
// when the detector cannot tell, and when a byte cannot be converted. Memory that cannot be
// obtained throws std::bad_alloc.
bool convertToUtf8(std::string_view text, ConvertedText& converted, TypographicBytes typographic);

// A single-byte code page (Windows-125x, ISO-8859-x, KOI8-R and the like): the UTF-8 that iconv
// gives for each of its bytes, which of them it has, and whether it keeps ASCII as it is.
struct CodePage {
    char text[256][4];
    unsigned char length[256];
    bool convertible[256];
    bool keepsAscii = true;
};

// Fills in the table of the encoding, as iconv names it. False when it is not a single-byte code
// page (or iconv does not know it).
bool makeCodePage(const std::string& encoding, CodePage& page);

// What the encoding step made of a document's bytes: they were valid UTF-8 already; they were
// converted (the converted text is valid UTF-8); they are in a single-byte code page that keeps
// ASCII, whose table is given for the clean-up to convert them as it cuts the lines; or they stay
// as they were read (the detector could not tell, the conversion failed, or ConvertExtended is
// left the typographic bytes).
enum class Decoding { AlreadyUtf8, Converted, ByCodePage, KeptAsRead };

// The same as convertToUtf8, telling which of these it was. With a code page to fill in, a text
// in a single-byte code page that keeps ASCII is not converted here: its table is filled in and
// ByCodePage returned. Without one, such a text is converted.
Decoding decodeToUtf8(
    std::string_view text, ConvertedText& converted, TypographicBytes typographic, CodePage* codePage = nullptr);

// The encoding that convertToUtf8 converts the text from, as iconv names it, or "" when the text
// stays as it is (UTF-8, or an encoding the detector cannot tell).
std::string detectedEncoding(std::string_view text);
