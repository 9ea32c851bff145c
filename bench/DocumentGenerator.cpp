/*
 * Makes the benchmark's documents out of fixed word and character lists and writes them to disk.
 * Each maker starts from a constant seed of its own, so its text depends on its arguments and not
 * on what was made before. The draws of a generator form one sequence: a draw added or moved
 * changes all the text after it, and timings of the old and new documents no longer compare. The
 * loops test the size before they add a piece, so a text usually ends a little above the size
 * asked for.
 */
#include "DocumentGenerator.h"

#include "platform/Utf8.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace bench {

namespace {

// The words of a generated text and the typographic marks around some of them.
struct Vocabulary {
    // Must not be empty, since next() takes a draw modulo its size.
    std::vector<const char*> words;
    const char* openQuote;
    // Carries its own comma, as the dash carries its leading space: next() puts nothing between a
    // word and its mark.
    const char* closeQuote;
    const char* apostrophe;
    const char* ellipsis;
    const char* dash;
};

// English words with the Windows-1252 bytes of the typographic characters.
const Vocabulary English {
    {
        "the", "of", "and", "to", "a", "in", "that", "was", "he", "it", "his", "with", "had", "for",
        "as", "at", "by", "which", "not", "but", "from", "have", "were", "they", "one", "all",
        "morning", "letter", "carriage", "remembrance", "extraordinary", "whispered", "garden",
        "window", "uncertain", "nevertheless", "Elizabeth", "Darcy", "London", "afterwards",
        "understanding", "conversation", "immediately", "gentleman", "neighbourhood", "silence",
        "thought", "answered", "house", "river", "mountains", "beautiful", "question", "almost",
    },
    "\x93", ",\x94", "\x92s", "\x85", " \x97",
};

// Russian words in UTF-8, with the typographic characters in UTF-8.
const Vocabulary Russian {
    {
        "и", "в", "не", "на", "он", "что", "с", "как", "она", "это", "по", "но", "его", "к", "из",
        "утро", "письмо", "карета", "воспоминание", "необыкновенный", "прошептал", "сад", "окно",
        "неуверенный", "тем", "Елизавета", "Москва", "потом", "понимание", "разговор", "немедленно",
        "господин", "соседство", "тишина", "подумал", "ответил", "дом", "река", "горы", "красивый",
        "вопрос", "почти", "ещё", "тёплый", "чёрный", "мёд",
    },
    "\u201c", ",\u201d", "\u2019", "\u2026", " \u2014",
};

// French words in UTF-8, with the typographic characters in UTF-8.
const Vocabulary French {
    {
        "le", "la", "de", "et", "à", "un", "une", "qu’il", "était", "dans", "avec", "où", "très",
        "matinée", "lettre", "voiture", "souvenir", "extraordinaire", "chuchota", "jardin", "fenêtre",
        "incertain", "néanmoins", "Élisabeth", "Hélène", "château", "après", "compréhension",
        "conversation", "immédiatement", "monsieur", "voisinage", "silence", "pensée", "répondit",
        "maison", "rivière", "montagnes", "beauté", "question", "presque", "déjà", "naïve", "cœur",
        "façade", "crème", "brûlée", "forêt", "là", "même", "être",
    },
    "\u201c", ",\u201d", "\u2019s", "\u2026", " \u2014",
};

// Arabic words in UTF-8, with the Arabic comma and the typographic characters in UTF-8; some words
// hold lam-alef, some are numbers.
const Vocabulary Arabic {
    {
        "في", "من", "على", "إلى", "أن", "لا", "ما", "هو", "هي", "كان", "قال", "مع", "عن", "هذا",
        "الصباح", "رسالة", "العربة", "الذكرى", "استثنائي", "همس", "الحديقة", "النافذة", "السلام",
        "غير", "ذلك", "إليزابيث", "القاهرة", "بعد", "الفهم", "المحادثة", "فورا", "السيد", "الجوار",
        "الصمت", "فكر", "أجاب", "البيت", "النهر", "الجبال", "جميل", "سؤال", "تقريبا", "لقد", "1869",
        "2024", "الأول",
    },
    "\u00ab", "\u060c\u00bb", "", "\u2026", " \u2014",
};

// A small fixed generator, so that every run makes the same documents.
class Words {
public:
    Words(uint32_t seed, const Vocabulary& vocabulary) : m_state(seed), m_vocabulary(vocabulary) {}

    // Takes two draws, one for the word and one for what goes around it. Seven of the 40 values
    // have a case of their own; the other 33 leave the word plain.
    std::string next()
    {
        const Vocabulary& v = m_vocabulary;
        std::string word = v.words[random() % v.words.size()];
        switch (random() % 40) {
        case 0: return v.openQuote + word + v.closeQuote; // typographic quotes
        case 1: return word + v.apostrophe;               // apostrophe
        case 2: return word + v.ellipsis;                 // ellipsis
        case 3: return word + v.dash;                     // dash
        case 4: return word + ".";
        case 5: return word + ",";
        case 6: return word + ";";
        default: return word;
        }
    }

    uint32_t random()
    {
        // The product wraps at 32 bits. Multiplier and increment are both odd, so the lowest bit
        // merely alternates; dropping the low 8 bits keeps such short cycles out of the small
        // remainders the callers take. Results lie between 0 and 16777215.
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }

private:
    uint32_t m_state;
    // Only referred to, so the vocabulary must outlive the generator.
    const Vocabulary& m_vocabulary;
};

// Appends hard-wrapped lines of words, each ended by the given line end, until about the given
// number of bytes were added.
void appendLines(std::string& text, Words& words, size_t bytes, const char* lineEnd, bool indentFirst)
{
    size_t target = text.size() + bytes;
    std::string line = indentFirst ? "    " : "";
    // The unfinished line counts towards the target although it is not in the text yet.
    while (text.size() + line.size() < target) {
        std::string word = words.next();
        // The limit counts bytes: a line of 64 still takes a word of 5 (64 + 1 + 5 = 70) but is
        // ended before a word of 6. Cyrillic and Arabic letters take two bytes each, so those
        // lines hold about half as many letters.
        if (!line.empty() && line.size() + 1 + word.size() > 70) {
            text += line;
            text += lineEnd;
            line.clear();
        }
        // At this point only the indent can end in a space, and it gets no further one.
        if (!line.empty() && line.back() != ' ')
            line += ' ';
        line += word;
    }
    if (!line.empty()) {
        text += line;
        text += lineEnd;
    }
}

}

namespace {

std::string makeEText(size_t bytes, const Vocabulary& vocabulary)
{
    Words words(12345, vocabulary);
    std::string text;
    // The spare bytes cover what the last paragraph can run over, at most 3199 bytes plus a word
    // and the line ends, so the text is not reallocated while it grows.
    text.reserve(bytes + 4096);
    // The byte order mark must stay the first three bytes: the callers that convert the text cut
    // exactly these off.
    text += "\xEF\xBB\xBFThe Project Book of Long Evenings\r\n\r\n";
    int chapter = 1;
    while (text.size() < bytes) {
        text += "CHAPTER " + std::to_string(chapter++) + "\r\n\r\n";
        int paragraphs = 10 + static_cast<int>(words.random() % 30);
        // The size is tested before each paragraph too; otherwise a chapter, which may have 39 of
        // them, could run over by more than 100 kB.
        for (int p = 0; p < paragraphs && text.size() < bytes; ++p) {
            size_t size = 200 + words.random() % 3000;
            appendLines(text, words, size, "\r\n", words.random() % 4 == 0);
            text += "\r\n";
        }
    }
    return text;
}

}

std::string makeEText(size_t bytes)
{
    return makeEText(bytes, English);
}

std::string makeRussianEText(size_t bytes)
{
    return makeEText(bytes, Russian);
}

std::string makeArabicEText(size_t bytes)
{
    return makeEText(bytes, Arabic);
}

std::string makeFrenchEText(size_t bytes)
{
    return makeEText(bytes, French);
}

namespace {

// Chinese sentences of common characters, each three bytes in UTF-8, with the Chinese comma,
// enumeration comma, full stop, question and exclamation marks, and speech in corner brackets.
class ChineseSentences {
public:
    explicit ChineseSentences(uint32_t seed) : m_state(seed) {}

    uint32_t random()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    std::string character()
    {
        static const std::string characters =
            "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么"
            "心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分"
            "将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重"
            "被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住"
            "员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制"
            "村让河边风雨夜春秋花树鸟灯窗桌椅茶饭船桥城镇街";
        // Picks by byte offset, which works only while every character of the list takes three
        // bytes: a remainder of 7 gives bytes 21 to 23, the eighth character. An ASCII or
        // four-byte character in the list would make later picks start inside a character.
        return characters.substr(3 * (random() % (characters.size() / 3)), 3);
    }
    std::string clause()
    {
        std::string text;
        for (uint32_t i = 0, n = 3 + random() % 12; i < n; ++i)
            text += character();
        return text;
    }
    // One to four clauses of 3 to 14 characters each, then an end mark, which is a full stop in
    // three draws of five. About one sentence in five is put in brackets as speech after another
    // clause. Every character and mark used is three bytes long, and the hard-wrapped novel relies
    // on that.
    std::string sentence()
    {
        std::string text = clause();
        for (uint32_t i = 0, n = random() % 4; i < n; ++i)
            text += (random() % 6 == 0 ? "、" : "，") + clause();
        static const char* const Ends[] = { "。", "。", "。", "？", "！" };
        text += Ends[random() % 5];
        if (random() % 5 == 0)
            return clause() + "说：「" + text + "」";
        return text;
    }

private:
    uint32_t m_state;
};

// The UTF-8 of a character.
std::string utf8(uint32_t c)
{
    std::string out;
    appendUtf8(out, c);
    return out;
}

}

std::string makeChineseText(size_t bytes)
{
    ChineseSentences chinese(24680);
    std::string text;
    // The longest sentence has 78 characters, or 234 bytes, so a paragraph of 12 stays below 3000
    // bytes and the spare room is enough.
    text.reserve(bytes + 4096);
    text += "\xEF\xBB\xBF长夜书\r\n\r\n";
    int chapter = 1;
    while (text.size() < bytes) {
        text += "第" + std::to_string(chapter++) + "章\r\n";
        int paragraphs = 10 + static_cast<int>(chinese.random() % 30);
        for (int p = 0; p < paragraphs && text.size() < bytes; ++p) {
            text += "\xE3\x80\x80\xE3\x80\x80"; // two ideographic spaces
            for (uint32_t i = 0, n = 1 + chinese.random() % 12; i < n; ++i)
                text += chinese.sentence();
            text += "\r\n\r\n";
        }
    }
    return text;
}

std::string makeHardWrappedChineseText(size_t bytes)
{
    ChineseSentences chinese(13579);
    std::string text;
    text.reserve(bytes + 4096);
    std::string line;
    const size_t lineBytes = 35 * 3;
    while (text.size() < bytes) {
        const bool paragraph = chinese.random() % 8 == 0;
        std::string part = paragraph ? "\xE3\x80\x80\xE3\x80\x80" + chinese.sentence() : chinese.sentence();
        // Steps of three bytes never split a character, as the sentences and the two leading
        // spaces hold nothing else. A line therefore reaches exactly 105 bytes before it is ended.
        for (size_t at = 0; at < part.size(); at += 3) {
            line += part.substr(at, 3);
            if (line.size() >= lineBytes) {
                text += line + "\r\n";
                line.clear();
            }
        }
    }
    // The rest, shorter than a full line, goes in without a line end.
    text += line;
    return text;
}

// Indexed by the value of AdversarialLine, so the order must follow the enumeration. The 3 MB in
// the fourth name holds for a line of 6 MB, half of which is openings.
const char* const AdversarialLineNames[] = {
    "English words",
    "Chinese without spaces",
    "characters beyond U+FFFF without spaces",
    "nested bidi embeddings (3 MB of them)",
    "Hebrew letters between digits and commas",
    "long unspaced words",
};

std::string makeAdversarialLine(AdversarialLine kind, size_t bytes)
{
    std::string text;
    text.reserve(bytes + 64);
    switch (kind) {
    case AdversarialLine::English: {
        Words words(4242, English);
        while (text.size() < bytes)
            text += words.next() + " ";
        break;
    }
    case AdversarialLine::ChineseWithoutSpaces: {
        ChineseSentences chinese(97531);
        while (text.size() < bytes)
            text += chinese.sentence();
        break;
    }
    case AdversarialLine::BeyondSixteenBits: {
        // Ideographs of Extension B, mathematical letters and emoji.
        uint32_t state = 777;
        while (text.size() < bytes) {
            state = state * 1664525u + 1013904223u;
            const uint32_t pick = (state >> 8) % 3;
            const uint32_t offset = (state >> 12) % 200;
            // One draw gives both the block and the place in it. The ranges are U+20000 to
            // U+200C7, U+1D400 to U+1D433 and U+1F600 to U+1F63F, all of them four bytes in UTF-8.
            text += utf8(pick == 0 ? 0x20000 + offset : pick == 1 ? 0x1D400 + offset % 52 : 0x1F600 + offset % 64);
        }
        break;
    }
    case AdversarialLine::NestedEmbeddings: {
        // Right-to-left and left-to-right embeddings opened one inside the other, each with a word,
        // for half the line, then closed for the other half.
        const std::string rle = "\xE2\x80\xAB", lre = "\xE2\x80\xAA", pdf = "\xE2\x80\xAC";
        size_t opened = 0;
        while (text.size() < bytes / 2) {
            text += (opened % 2 == 0 ? rle + "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D " : lre + "peace ");
            ++opened;
        }
        // Two openings take 12 + 9 = 21 bytes and two closings 10 + 7 = 17, so on a long line
        // everything is closed at about nine tenths of the size, and the count of open embeddings
        // ends the loop.
        while (text.size() < bytes && opened > 0) {
            // With an even count the innermost embedding is a left-to-right one. Once it is
            // closed, the Latin word stands inside a right-to-left embedding; with an odd count
            // the Hebrew word follows the closing of a right-to-left one.
            text += pdf + (opened % 2 == 0 ? "end " : "\xD7\xA1\xD7\x95\xD7\xA3 ");
            --opened;
        }
        break;
    }
    case AdversarialLine::HebrewBetweenDigits: {
        uint32_t number = 1;
        const char* const Letters[] = { "\xD7\x90", "\xD7\x91", "\xD7\x92", "\xD7\x93", "\xD7\x94" };
        while (text.size() < bytes) {
            // The number picks the letter as well: 1 gives the second letter, 5 the first again.
            // After 999 the digits start over at 0.
            text += std::to_string(number % 1000) + "," + Letters[number % 5] + ",";
            ++number;
        }
        break;
    }
    case AdversarialLine::LongWords: {
        uint32_t state = 31337;
        while (text.size() < bytes) {
            state = state * 1664525u + 1013904223u;
            // 300 to 2299 letters. The state stays the same within a word, so its letters repeat
            // every 20 places.
            const size_t length = 300 + (state >> 8) % 2000;
            for (size_t i = 0; i < length; ++i)
                text += static_cast<char>('a' + (state >> (i % 20)) % 26);
            text += ' ';
        }
        break;
    }
    }
    return text;
}

std::string makeSingleParagraph(size_t bytes)
{
    Words words(67890, English);
    std::string text;
    text.reserve(bytes + 4096);
    // A single call for the whole size, so no empty line comes between the lines.
    appendLines(text, words, bytes, "\n", false);
    return text;
}

std::string makeNumberLine(size_t bytes)
{
    std::string text;
    text.reserve(bytes + 16);
    uint32_t state = 314159;
    while (text.size() < bytes) {
        state = state * 1664525u + 1013904223u;
        // The top four bits give 0 to 15, so groups have 1 to 9 digits, and lengths of 1 to 7 come
        // up twice as often as 8 and 9.
        const unsigned digits = 1 + (state >> 28) % 9;
        uint32_t value = state;
        for (unsigned i = 0; i < digits; ++i) {
            text += static_cast<char>('0' + value % 10);
            // Adding part of the state keeps the value from running down to zero. The sum stays
            // below 2^32.
            value = value / 10 + (state >> 3);
        }
        text += ' ';
    }
    // Replaces the space after the last group, so the line ends in a digit. This needs at least
    // one group, hence a size above 0.
    text.back() = '0';
    return text;
}

bool writeFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // Written through to the disk before it is measured: a file read while the kernel still writes
    // it back gave floors anywhere between 4.5 and 7.5 ms for the same 10 MB.
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0
        && fsync(fileno(file)) == 0;
    return std::fclose(file) == 0 && ok;
}

}
