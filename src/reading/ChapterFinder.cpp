#include "reading/ChapterFinder.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The kinds of headings, which tell a stack of headings ("Part One" above "Chapter 1") from a
// listing of them. A Chinese or Japanese heading's kind is the character that ends it (章, 回…),
// far above these.
enum Kind : uint32_t { ChapterKind = 1, PartKind, BookKind, VolumeKind, PrologueKind, EpilogueKind, NumeralKind };

enum class Numbered { Yes, No };

struct Keyword {
    std::string_view lower;
    uint32_t kind;
    Numbered numbered;
};

const Keyword Keywords[] = {
    { "chapter", ChapterKind, Numbered::Yes },
    { "глава", ChapterKind, Numbered::Yes },
    { "kapitel", ChapterKind, Numbered::Yes },
    { "chapitre", ChapterKind, Numbered::Yes },
    { "capítulo", ChapterKind, Numbered::Yes },
    { "capitulo", ChapterKind, Numbered::Yes },
    { "capitolo", ChapterKind, Numbered::Yes },
    { "part", PartKind, Numbered::Yes },
    { "часть", PartKind, Numbered::Yes },
    { "teil", PartKind, Numbered::Yes },
    { "partie", PartKind, Numbered::Yes },
    { "parte", PartKind, Numbered::Yes },
    { "book", BookKind, Numbered::Yes },
    { "книга", BookKind, Numbered::Yes },
    { "buch", BookKind, Numbered::Yes },
    { "livre", BookKind, Numbered::Yes },
    { "libro", BookKind, Numbered::Yes },
    { "volume", VolumeKind, Numbered::Yes },
    { "том", VolumeKind, Numbered::Yes },
    { "prologue", PrologueKind, Numbered::No },
    { "prolog", PrologueKind, Numbered::No },
    { "пролог", PrologueKind, Numbered::No },
    { "prólogo", PrologueKind, Numbered::No },
    { "prologo", PrologueKind, Numbered::No },
    { "epilogue", EpilogueKind, Numbered::No },
    { "épilogue", EpilogueKind, Numbered::No },
    { "epilog", EpilogueKind, Numbered::No },
    { "эпилог", EpilogueKind, Numbered::No },
    { "epílogo", EpilogueKind, Numbered::No },
    { "epilogo", EpilogueKind, Numbered::No },
};

// Numbers written as words, in small letters; a hyphenated number ("twenty-one") is made of them.
const std::string_view NumberWords[] = {
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve",
    "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty", "thirty",
    "forty", "fifty", "sixty", "seventy", "eighty", "ninety", "hundred", "first", "second", "third", "fourth",
    "fifth", "sixth", "seventh", "eighth", "ninth", "tenth", "eleventh", "twelfth", "premier", "première",
    "deuxième", "seconde", "troisième", "quatrième", "cinquième", "sixième", "septième", "huitième",
    "neuvième", "dixième", "primero", "primera", "segundo", "segunda", "tercero", "tercera", "cuarto",
    "cuarta", "quinto", "quinta", "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun",
    "zehn", "erster", "zweiter", "dritter",
};

// Russian ordinals in any gender and case, by their stems: "первая", "второй", "третья"…
const std::string_view RussianOrdinalStems[] = {
    "перв", "втор", "трет", "четв", "пят", "шест", "седьм", "восьм", "девят", "десят", "одиннадцат", "двенадцат",
};

// The characters that end a Chinese or Japanese heading after 第 and its number.
const char32_t CjkHeadingEnds[] = { U'章', U'回', U'节', U'節', U'卷', U'部', U'篇', U'集', U'幕', U'话', U'話' };
// The digits of a Chinese or Japanese heading's number besides 0-9 and the full-width ones.
const std::u32string_view CjkNumerals = U"〇一二三四五六七八九十百千万零两";

// Headings on a line of their own with a title are at most this many characters long (from the
// keyword on); a longer line that begins with a heading is a heading joined to its paragraph.
constexpr size_t ShortHeadingCharacters = 100;

char32_t characterAt(std::string_view text, size_t i, size_t& length)
{
    return decodeCharacter(text, i, length);
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

bool isUpper(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x400 && c <= 0x42F);
}

bool isLower(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || (c >= 0x430 && c <= 0x45F);
}

// Letters of the Latin, Greek and Cyrillic scripts: what a keyword or a number word is made of.
bool isLetter(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7)
        || (c >= 0x370 && c <= 0x52F);
}

char32_t lowered(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000; }

// What may stand between a heading's number and its title: spaces and punctuation.
bool isSeparator(char32_t c)
{
    if (c < 0x80)
        return !isDigit(c) && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    switch (c) {
    case 0xA0: case 0xAB: case 0xB7: case 0xBB: case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201C:
    case 0x201D: case 0x2026: case 0x3000: case 0x3001: case 0x3002: case 0x300C: case 0x300D: case 0xFF0C:
    case 0xFF1A:
        return true;
    default:
        return false;
    }
}

// The text in small letters.
std::string lowerText(std::string_view text)
{
    std::string lower;
    for (size_t i = 0, length = 0; i < text.size(); i += length)
        appendUtf8(lower, lowered(characterAt(text, i, length)));
    return lower;
}

// The end of the run of letters (and, when asked, hyphens inside it) from i on.
enum class Hyphens { Part, Stop };
size_t wordEnd(std::string_view text, size_t i, Hyphens hyphens = Hyphens::Stop)
{
    size_t length = 0;
    while (i < text.size()) {
        const char32_t c = characterAt(text, i, length);
        if (!isLetter(c) && !(hyphens == Hyphens::Part && c == '-' && i + 1 < text.size() && text[i + 1] != '-'))
            break;
        i += length;
    }
    return i;
}

// Whether a heading's word or number may end at i: the line ends or no letter or digit follows.
bool endsWord(std::string_view text, size_t i)
{
    if (i >= text.size())
        return true;
    size_t length = 0;
    const char32_t c = characterAt(text, i, length);
    return !isLetter(c) && !isDigit(c);
}

std::string romanOf(int value)
{
    static const struct {
        int value;
        const char* letters;
    } Steps[] = { { 1000, "M" }, { 900, "CM" }, { 500, "D" }, { 400, "CD" }, { 100, "C" }, { 90, "XC" }, { 50, "L" },
        { 40, "XL" }, { 10, "X" }, { 9, "IX" }, { 5, "V" }, { 4, "IV" }, { 1, "I" } };
    std::string text;
    for (const auto& step : Steps)
        for (; value >= step.value; value -= step.value)
            text += step.letters;
    return text;
}

int romanDigit(char c)
{
    switch (c) {
    case 'I': return 1;
    case 'V': return 5;
    case 'X': return 10;
    case 'L': return 50;
    case 'C': return 100;
    case 'D': return 500;
    case 'M': return 1000;
    default: return 0;
    }
}

// Whether the text, in capitals, is a Roman numeral written the usual way (I to MMMCMXCIX).
bool isRomanNumeral(std::string_view capitals)
{
    if (capitals.empty() || capitals.size() > 15)
        return false;
    int value = 0;
    for (size_t i = 0; i < capitals.size(); ++i) {
        const int digit = romanDigit(capitals[i]);
        if (digit == 0)
            return false;
        const int next = i + 1 < capitals.size() ? romanDigit(capitals[i + 1]) : 0;
        value += next > digit ? -digit : digit;
    }
    return value > 0 && value < 4000 && romanOf(value) == capitals;
}

// The end of a Roman numeral of one case at i, or nothing.
std::optional<size_t> romanNumeralEnd(std::string_view text, size_t i)
{
    size_t end = i;
    std::string capitals;
    while (end < text.size() && romanDigit(static_cast<char>(text[end] & ~0x20)) != 0 && capitals.size() < 16)
        capitals += static_cast<char>(text[end++] & ~0x20);
    if (end == i || !endsWord(text, end))
        return std::nullopt;
    const bool upper = text[i] >= 'A' && text[i] <= 'Z';
    for (size_t k = i; k < end; ++k)
        if ((text[k] >= 'A' && text[k] <= 'Z') != upper)
            return std::nullopt;
    return isRomanNumeral(capitals) ? std::optional<size_t>(end) : std::nullopt;
}

bool isNumberWord(std::string_view lower)
{
    if (std::find(std::begin(NumberWords), std::end(NumberWords), lower) != std::end(NumberWords))
        return true;
    for (std::string_view stem : RussianOrdinalStems)
        if (lower.size() > stem.size() && lower.compare(0, stem.size(), stem) == 0 && lower.size() <= stem.size() + 8)
            return true;
    return false;
}

// The end of a heading's number at i: digits, a Roman numeral or number words; or nothing.
std::optional<size_t> numberEnd(std::string_view text, size_t i)
{
    size_t end = i;
    while (end < text.size() && isDigit(static_cast<unsigned char>(text[end])) && end - i <= 4)
        ++end;
    if (end > i)
        return end - i <= 4 && endsWord(text, end) ? std::optional<size_t>(end) : std::nullopt;
    if (const std::optional<size_t> roman = romanNumeralEnd(text, i))
        return roman;
    end = wordEnd(text, i, Hyphens::Part);
    if (end == i || end - i > 40 || !endsWord(text, end))
        return std::nullopt;
    const std::string lower = lowerText(text.substr(i, end - i));
    for (size_t from = 0; from <= lower.size();) {
        const size_t hyphen = std::min(lower.find('-', from), lower.size());
        if (!isNumberWord(std::string_view(lower).substr(from, hyphen - from)))
            return std::nullopt;
        from = hyphen + 1;
    }
    return end;
}

// A heading's keyword and number found at a place in a line.
struct Match {
    // The byte after the number (after the keyword when it has none).
    size_t end = 0;
    uint32_t kind = 0;
    // The number as written, in small letters ("xii", "two", "12"; empty for Prologue): with the
    // kind it tells whether two headings are the same.
    std::string number;
    // Whether the keyword is all in capitals.
    bool capitals = false;
};

// Whether a keyword may begin at i, by its first two letters when they are ASCII (those of the
// Keywords table above), before the whole word is read: most capitals of a text begin no keyword.
bool mayBeKeyword(std::string_view line, size_t i)
{
    const unsigned char first = static_cast<unsigned char>(line[i]);
    if (first >= 0x80)
        return true;
    if (i + 1 >= line.size())
        return false;
    const char second = static_cast<char>(line[i + 1] | 0x20);
    switch (first) {
    case 'C': return second == 'h' || second == 'a';
    case 'P': return second == 'a' || second == 'r';
    case 'B': return second == 'o' || second == 'u';
    case 'V': return second == 'o';
    case 'E': return second == 'p';
    case 'K': return second == 'a';
    case 'T': return second == 'e';
    case 'L': return second == 'i';
    default: return false;
    }
}

// "Chapter 12", "CHAPTER XII", "Часть вторая", "Prologue": a keyword with a capital first letter
// at i, a space and a number when it takes one.
std::optional<Match> keywordHeading(std::string_view line, size_t i)
{
    if (!mayBeKeyword(line, i))
        return std::nullopt;
    size_t length = 0;
    if (!isUpper(characterAt(line, i, length)))
        return std::nullopt;
    const size_t end = wordEnd(line, i);
    if (end - i > 20 || !endsWord(line, end))
        return std::nullopt;
    const std::string lower = lowerText(line.substr(i, end - i));
    const Keyword* keyword = nullptr;
    for (const Keyword& candidate : Keywords)
        if (candidate.lower == lower)
            keyword = &candidate;
    if (!keyword)
        return std::nullopt;

    Match match;
    match.kind = keyword->kind;
    match.capitals = true;
    for (size_t k = i; k < end; k += length)
        match.capitals = match.capitals && !isLower(characterAt(line, k, length));
    if (keyword->numbered == Numbered::No) {
        match.end = end;
        return match;
    }
    size_t at = end;
    while (at < line.size() && at - end < 4 && isSpace(characterAt(line, at, length)))
        at += length;
    if (at == end)
        return std::nullopt;
    const std::optional<size_t> numberStop = numberEnd(line, at);
    if (!numberStop)
        return std::nullopt;
    match.end = *numberStop;
    match.number = lowerText(line.substr(at, match.end - at));
    return match;
}

// "第十二章", "第3回": 第, a number and the character that ends the heading, at i.
std::optional<Match> cjkHeading(std::string_view line, size_t i)
{
    static const std::string_view Ordinal = "第";
    if (line.compare(i, Ordinal.size(), Ordinal) != 0)
        return std::nullopt;
    size_t at = i + Ordinal.size();
    size_t digits = 0;
    size_t length = 0;
    for (; at < line.size() && digits <= 10; at += length, ++digits) {
        const char32_t c = characterAt(line, at, length);
        if (!isDigit(c) && !(c >= 0xFF10 && c <= 0xFF19) && CjkNumerals.find(c) == std::u32string_view::npos)
            break;
    }
    if (digits == 0 || digits > 10 || at >= line.size())
        return std::nullopt;
    const char32_t ending = characterAt(line, at, length);
    if (std::find(std::begin(CjkHeadingEnds), std::end(CjkHeadingEnds), ending) == std::end(CjkHeadingEnds))
        return std::nullopt;
    Match match;
    match.kind = ending;
    match.number = std::string(line.substr(i + Ordinal.size(), at - i - Ordinal.size()));
    match.end = at + length;
    return match;
}

// A line that is nothing but a Roman numeral in capitals, maybe with a full stop: "XII", "IV.".
std::optional<Match> numeralLine(std::string_view trimmed)
{
    std::string_view numeral = trimmed;
    if (!numeral.empty() && numeral.back() == '.')
        numeral.remove_suffix(1);
    if (numeral.empty() || numeral.size() > 15 || numeral.find_first_not_of("IVXLCDM") != std::string_view::npos
        || !isRomanNumeral(numeral))
        return std::nullopt;
    Match match;
    match.kind = NumeralKind;
    match.number = std::string(numeral);
    match.end = trimmed.size();
    return match;
}

// Whether a sentence ends just before the spaces in front of i: a full stop, a question or
// exclamation mark, a closing quote or bracket, an ellipsis, or their Chinese forms.
bool followsSentenceEnd(std::string_view line, size_t i)
{
    while (i > 0 && line[i - 1] == ' ')
        --i;
    static const std::string_view Ends[] = { ".", "!", "?", "\"", "'", ")", "]", "*", "…", "”", "’", "»", "。", "！",
        "？", "」", "』", "）" };
    const std::string_view before = line.substr(0, i);
    for (std::string_view end : Ends)
        if (before.size() >= end.size() && before.compare(before.size() - end.size(), end.size(), end) == 0)
            return true;
    return false;
}

// The marks that part a heading from its title: a full stop, a colon, a dash, a closing bracket.
// A comma does not: "Part I, he said, …" is prose.
bool marksTitle(char32_t c)
{
    return c == '.' || c == ':' || c == '-' || c == ')' || c == ']' || c == 0x2013 || c == 0x2014 || c == 0xFF1A;
}

// The first byte of the title after a heading's number, whether a mark parts the two ("Chapter 1.
// The Beginning", "CHAPTER I — LOOMINGS"), and whether the title begins with a small letter.
struct Title {
    size_t start = 0;
    bool punctuated = false;
    bool startsSmall = false;
};

Title titleAfter(std::string_view line, size_t end, size_t stop)
{
    Title title;
    size_t length = 0;
    size_t at = end;
    for (; at < stop; at += length) {
        const char32_t c = characterAt(line, at, length);
        if (!isSeparator(c))
            break;
        title.punctuated = title.punctuated || marksTitle(c);
    }
    title.start = at;
    title.startsSmall = at < stop && isLower(characterAt(line, at, length));
    return title;
}

// Whether the text has at most the given number of characters.
bool atMostCharacters(std::string_view text, size_t most)
{
    size_t characters = 0;
    for (size_t at = 0; at < text.size() && characters <= most; ++characters)
        at += sequenceLength(text, at, text.size());
    return characters <= most;
}

// The title cut after MostTitleCharacters characters, without trailing spaces.
std::string cutTitle(std::string_view text)
{
    size_t end = 0;
    for (size_t characters = 0; end < text.size() && characters < MostTitleCharacters; ++characters)
        end += sequenceLength(text, end, text.size());
    std::string title(text.substr(0, end));
    while (!title.empty() && (title.back() == ' ' || title.back() == '\t'))
        title.pop_back();
    return title;
}

// A heading found, before the listings are left out: its entry, what kind and number it has, and
// where it begins and ends among the document's bytes.
struct Candidate {
    Chapter chapter;
    uint32_t kind = 0;
    std::string number;
    size_t start = 0;
    size_t end = 0;
};

// Collects the headings in book order, in runs of headings that follow each other closely, and
// keeps each run unless it is a listing. A run is held in little memory however long it grows (a
// damaged or odd text may be nothing but headings): its first heading, the kinds seen in it, and
// the part of it that could still be kept — the headings since the first one's last repeat, as
// long as no two of them are of the same kind.
class Collector {
public:
    Collector(const DocumentLines& lines, std::vector<Chapter>& chapters) : m_lines(lines), m_chapters(chapters) {}

    bool full() const { return m_chapters.size() >= MostChapters; }

    void add(Candidate candidate)
    {
        if (m_inRun && !close(candidate))
            finishRun();
        m_lastEnd = candidate.end;
        m_lastLine = candidate.chapter.place.line;
        if (!m_inRun) {
            m_inRun = true;
            m_kinds.assign(1, candidate.kind);
            m_first = std::move(candidate);
            return;
        }
        if (std::find(m_kinds.begin(), m_kinds.end(), candidate.kind) != m_kinds.end())
            m_listing = true;
        else
            m_kinds.push_back(candidate.kind);
        if (candidate.kind == m_first.kind && candidate.number == m_first.number) {
            // The listing's first heading again: the book's own headings may begin here.
            m_repeated = true;
            m_tailDead = false;
            m_tail.clear();
        } else if (!m_tailDead) {
            for (const Candidate& held : m_tail)
                if (held.kind == candidate.kind)
                    m_tailDead = true;
        }
        if (m_tailDead)
            m_tail.clear();
        else
            m_tail.push_back(std::move(candidate));
    }

    // A run that is no listing is kept whole; of a listing, what follows its first heading's last
    // repeat, when no two headings there are of the same kind.
    void finishRun()
    {
        if (!m_inRun)
            return;
        if (!m_listing)
            keep(m_first);
        if (!m_listing || (m_repeated && !m_tailDead))
            for (Candidate& held : m_tail)
                keep(held);
        m_inRun = m_listing = m_repeated = m_tailDead = false;
        m_tail.clear();
    }

private:
    void keep(Candidate& candidate)
    {
        if (!full())
            m_chapters.push_back(std::move(candidate.chapter));
    }

    // Fewer than ListingBytes bytes of text, and at most two non-empty lines, from the end of the
    // last heading to the start of this one.
    bool close(const Candidate& after) const
    {
        if (after.start >= m_lastEnd + ListingBytes)
            return false;
        int linesBetween = 0;
        for (int32_t line = m_lastLine + 1; line < after.chapter.place.line && linesBetween <= 2; ++line)
            if (!m_lines[static_cast<size_t>(line)].empty())
                ++linesBetween;
        return linesBetween <= 2;
    }

    const DocumentLines& m_lines;
    std::vector<Chapter>& m_chapters;
    bool m_inRun = false;
    Candidate m_first;
    std::vector<uint32_t> m_kinds;
    std::vector<Candidate> m_tail;
    // Two headings of the run are of the same kind.
    bool m_listing = false;
    // The first heading came again.
    bool m_repeated = false;
    // Two headings since its last repeat are of the same kind.
    bool m_tailDead = false;
    size_t m_lastEnd = 0;
    int32_t m_lastLine = 0;
};

// The bytes a heading may begin with: the first byte of a keyword's capital letter or of 第.
struct HeadingStarts {
    bool table[256] = {};
    constexpr HeadingStarts()
    {
        for (char c : std::string_view("CPBVEKTL"))
            table[static_cast<unsigned char>(c)] = true;
        table[0xC3] = true; // É, Í
        table[0xD0] = true; // Cyrillic capitals
        table[0xE7] = true; // 第
    }
};
constexpr HeadingStarts HeadingStartBytes;

// Whether a heading may begin at a byte that the table names: a Cyrillic letter whose lead byte is
// D0 is a capital only when its second byte is below B0.
inline bool mayStartHeading(std::string_view line, size_t i)
{
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    return byte != 0xD0 || (i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) < 0xB0);
}

// Finds the headings of one line and gives them to the collector.
void findInLine(const DocumentLines& lines, size_t index, Collector& collector)
{
    const std::string_view line = lines[index];
    const size_t lineStart = lines.startOf(index);
    size_t first = 0;
    size_t length = 0;
    while (first < line.size() && isSpace(characterAt(line, first, length)))
        first += length;
    size_t stop = line.size();
    while (stop > first && (line[stop - 1] == ' ' || line[stop - 1] == '\t'))
        --stop;
    if (first == stop)
        return;

    auto add = [&](const Match& match, size_t at, size_t end, std::string_view title) {
        Candidate candidate;
        candidate.chapter.title = cutTitle(title);
        candidate.chapter.place = TextPos { static_cast<int32_t>(index), static_cast<int32_t>(at == first ? 0 : at) };
        candidate.kind = match.kind;
        candidate.number = match.number;
        candidate.start = lineStart + at;
        candidate.end = lineStart + end;
        collector.add(std::move(candidate));
    };

    // At the line's start: a heading on a line of its own, with or without a title, or one that
    // leads the paragraph joined to it.
    size_t scanFrom = first + 1;
    std::optional<Match> match = keywordHeading(line, first);
    if (!match)
        match = cjkHeading(line, first);
    if (match) {
        const Title title = titleAfter(line, match->end, stop);
        const bool titled = title.start < stop;
        const bool shortLine = atMostCharacters(line.substr(first, stop - first), ShortHeadingCharacters);
        if (!titled || (shortLine && (title.punctuated || !title.startsSmall))) {
            // A title that holds headings of its own is the lines of a table of contents joined
            // into one: each heading in it is one of the listing.
            bool listing = false;
            for (size_t at = title.start; at < stop; ++at) {
                if (!HeadingStartBytes.table[static_cast<unsigned char>(line[at])] || line[at - 1] != ' '
                    || !mayStartHeading(line, at))
                    continue;
                std::optional<Match> listed = keywordHeading(line, at);
                if (!listed)
                    listed = cjkHeading(line, at);
                if (!listed)
                    continue;
                if (!listing)
                    add(*match, first, match->end, line.substr(first, match->end - first));
                listing = true;
                add(*listed, at, listed->end, line.substr(at, listed->end - at));
                at = listed->end;
            }
            if (!listing)
                add(*match, first, stop, line.substr(first, stop - first));
            return;
        }
        if (!title.startsSmall || match->capitals)
            add(*match, first, match->end, line.substr(first, match->end - first));
        scanFrom = match->end;
    } else if (const std::optional<Match> numeral = numeralLine(line.substr(first, stop - first))) {
        add(*numeral, first, stop, line.substr(first, stop - first));
        return;
    }

    // Inside the line, after a space: a heading in a paragraph joined from several lines (a
    // Chinese or Japanese one after any space, which their text does not put between words). A line
    // as short as a heading with its title is not looked into: there a heading would stand at its
    // start.
    if (stop - first <= ShortHeadingCharacters)
        return;
    const char* const bytes = line.data();
    for (size_t at = std::max<size_t>(scanFrom, 1); at < stop; ++at) {
        if (!HeadingStartBytes.table[static_cast<unsigned char>(bytes[at])] || bytes[at - 1] != ' '
            || !mayStartHeading(line, at))
            continue;
        if (collector.full())
            return;
        std::optional<Match> inside = keywordHeading(line, at);
        if (!inside)
            inside = cjkHeading(line, at);
        if (!inside || !(inside->capitals || inside->kind > NumeralKind || followsSentenceEnd(line, at - 1)))
            continue;
        if (!inside->capitals && titleAfter(line, inside->end, stop).startsSmall)
            continue;
        add(*inside, at, inside->end, line.substr(at, inside->end - at));
        at = inside->end;
    }
}

size_t byteOf(const DocumentLines& lines, const TextPos& place)
{
    if (place.line < 0)
        return 0;
    if (static_cast<size_t>(place.line) >= lines.size())
        return lines.textBytes();
    const size_t index = static_cast<size_t>(place.line);
    const size_t offset = place.offset < 0 ? 0 : static_cast<size_t>(place.offset);
    return lines.startOf(index) + std::min(offset, lines[index].size());
}

}

std::vector<Chapter> findChapters(const DocumentLines& lines)
{
    std::vector<Chapter> chapters;
    Collector collector(lines, chapters);
    for (size_t index = 0; index < lines.size() && !collector.full(); ++index)
        findInLine(lines, index, collector);
    collector.finishRun();
    chapters.shrink_to_fit();
    return chapters;
}

const std::vector<Chapter>& keptChapters(const DocumentLines& lines, FoundChapters& found)
{
    if (found.generation != lines.generation()) {
        found.chapters = findChapters(lines);
        found.generation = lines.generation();
    }
    return found.chapters;
}

int chapterHolding(const std::vector<Chapter>& chapters, const DocumentLines& lines, const TextPos& place)
{
    if (chapters.empty())
        return -1;
    const size_t byte = byteOf(lines, place);
    const auto after = std::upper_bound(chapters.begin(), chapters.end(), byte,
        [&](size_t at, const Chapter& chapter) { return at < byteOf(lines, chapter.place); });
    return std::max(0, static_cast<int>(after - chapters.begin()) - 1);
}
