#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct CodePage;

// What is known of a text's bytes before it is cut: valid UTF-8 throughout (the encoding step found
// or made them so), or nothing. In valid UTF-8 no typographic byte of the Windows-1252 table stands
// alone (each is part of a character), which spares ConvertExtended most of its looking.
enum class Utf8Validity { Unknown, Valid };

// Cuts a document's bytes into logical lines (a run of delimiters is one separator), removing
// byte-order marks and one trailing carriage return per line, and optionally replacing the
// Windows-1252 typographic characters. Appends to lines.
//
// With a code page, the text is in that single-byte code page and each line is converted to
// UTF-8 as it is cut, exactly as if the whole text had been converted first (its lines then hold
// no byte-order mark). False, with no line appended, when a byte is met that the code page does
// not have, or when the code page and delimiters do not allow cutting before converting (a code
// page that changes ASCII, a delimiter above ASCII): the caller then takes the text as it is.
bool splitLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters, Utf8Validity validity = Utf8Validity::Unknown, const CodePage* codePage = nullptr);

// Re-joins the hard-wrapped lines of an e-text into paragraphs, in place.
void joinParagraphs(std::vector<std::string>& lines);

// The same as splitLines followed by joinParagraphs, in one pass: the lines are joined as they
// are cut, so the unjoined lines are never all held at once. Appends to lines.
void splitAndJoinLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters);

// The same, calling halfway() once when the cut has passed the middle of the text (at once for an
// empty text), so that a caller can show how far the work has come; with a code page, as
// splitLines (false when the text must be taken as it is).
bool splitAndJoinLines(bool convertExtended, std::string_view text, std::vector<std::string>& lines,
    std::string_view delimiters, const std::function<void()>& halfway, Utf8Validity validity = Utf8Validity::Unknown,
    const CodePage* codePage = nullptr);
