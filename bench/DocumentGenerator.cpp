#include "DocumentGenerator.h"

#include <cstdint>
#include <cstdio>

namespace bench {

namespace {

// A small fixed generator, so that every run makes the same documents.
class Words {
public:
    explicit Words(uint32_t seed) : m_state(seed) {}

    std::string next()
    {
        static const char* const Vocabulary[] = {
            "the", "of", "and", "to", "a", "in", "that", "was", "he", "it", "his", "with", "had", "for",
            "as", "at", "by", "which", "not", "but", "from", "have", "were", "they", "one", "all",
            "morning", "letter", "carriage", "remembrance", "extraordinary", "whispered", "garden",
            "window", "uncertain", "nevertheless", "Elizabeth", "Darcy", "London", "afterwards",
            "understanding", "conversation", "immediately", "gentleman", "neighbourhood", "silence",
            "thought", "answered", "house", "river", "mountains", "beautiful", "question", "almost",
        };
        const size_t count = sizeof Vocabulary / sizeof Vocabulary[0];
        std::string word = Vocabulary[random() % count];
        switch (random() % 40) {
        case 0: return "\x93" + word + ",\x94";         // typographic quotes
        case 1: return word + "\x92s";                  // apostrophe
        case 2: return word + "\x85";                   // ellipsis
        case 3: return word + " \x97";                  // dash
        case 4: return word + ".";
        case 5: return word + ",";
        case 6: return word + ";";
        default: return word;
        }
    }

    uint32_t random()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }

private:
    uint32_t m_state;
};

// Appends hard-wrapped lines of words, each ended by the given line end, until about the given
// number of bytes were added.
void appendLines(std::string& text, Words& words, size_t bytes, const char* lineEnd, bool indentFirst)
{
    size_t target = text.size() + bytes;
    std::string line = indentFirst ? "    " : "";
    while (text.size() + line.size() < target) {
        std::string word = words.next();
        if (!line.empty() && line.size() + 1 + word.size() > 70) {
            text += line;
            text += lineEnd;
            line.clear();
        }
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

std::string makeEText(size_t bytes)
{
    Words words(12345);
    std::string text;
    text.reserve(bytes + 4096);
    text += "\xEF\xBB\xBFThe Project Book of Long Evenings\r\n\r\n";
    int chapter = 1;
    while (text.size() < bytes) {
        text += "CHAPTER " + std::to_string(chapter++) + "\r\n\r\n";
        int paragraphs = 10 + static_cast<int>(words.random() % 30);
        for (int p = 0; p < paragraphs && text.size() < bytes; ++p) {
            size_t size = 200 + words.random() % 3000;
            appendLines(text, words, size, "\r\n", words.random() % 4 == 0);
            text += "\r\n";
        }
    }
    return text;
}

std::string makeSingleParagraph(size_t bytes)
{
    Words words(67890);
    std::string text;
    text.reserve(bytes + 4096);
    appendLines(text, words, bytes, "\n", false);
    return text;
}

bool writeFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

}
