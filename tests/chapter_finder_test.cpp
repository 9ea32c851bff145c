// The chapters found in a book: documents cut into lines by the loader's own cut, with line-feed
// and CR LF line ends, with FixGutenburg's joining of paragraphs off and on, against the chapter
// lists a reader expects of them. The program needs no font, no screen and none of the global
// objects: it links only the reading core and the test main (see tests/CMakeLists.txt).

#include "reading/ChapterFinder.h"
#include "reading/TextCleanup.h"

#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Titles = std::vector<std::string>;

enum class Ends { Lf, CrLf };
enum class Joining { Off, On };

// The lines the loader makes of the text (written with "\n"), with its line ends and joining.
DocumentLines loaded(const std::string& text, Ends ends, Joining joining)
{
    std::string raw;
    for (char c : text)
        raw += c == '\n' && ends == Ends::CrLf ? std::string("\r\n") : std::string(1, c);
    TextBuffer buffer(static_cast<char*>(std::malloc(raw.size() + 1)));
    std::memcpy(buffer.get(), raw.data(), raw.size());
    DocumentLines lines;
    CleanUp how;
    how.joinParagraphs = joining == Joining::On;
    makeLines(std::move(buffer), raw.size(), isValidUtf8(raw), how, lines, [](size_t) {});
    return lines;
}

Titles titlesOf(const std::vector<Chapter>& chapters)
{
    Titles titles;
    for (const Chapter& chapter : chapters)
        titles.push_back(chapter.title);
    return titles;
}

// Hard-wrapped prose of whole sentences, the given number of lines, over 60 bytes each.
std::string prose(int lines)
{
    static const char* const Sentences[] = {
        "It was a quiet evening, and the river ran slow under the old bridge.",
        "Nobody in the town spoke of the letter that came in the morning post.",
        "She read it twice by the window and put it away in the drawer again.",
    };
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += std::string(Sentences[i % 3]) + "\n";
    return text;
}

// The same in Chinese, each line a paragraph that begins with two ideographic spaces.
std::string chineseProse(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "\u3000\u3000他走到河边，看见桥上有一盏灯，夜里的风很冷。\n";
    return text;
}

struct Book {
    const char* what;
    std::string text;
    // The titles while the headings stand on lines of their own: line-feed or CR LF line ends
    // without joining, and CR LF with joining (the empty lines part the paragraphs).
    Titles ownLines;
    // The titles once line-feed lines are joined: the book is one paragraph, and a heading inside
    // it is its keyword and number.
    Titles joined;
};

std::vector<Book> books()
{
    // Text that goes on from a line before, in small letters and without a full stop.
    const std::string lowerProse = "and so the morning went on, the river slow under the old bridge\n"
                                   "while nobody in the town spoke of the letter or of the carriage\n"
                                   "that had come in the night from the far side of the mountains\n";
    std::vector<Book> table;
    table.push_back({ "a table of contents at the start, running straight into the first chapter",
        "THE BOOK OF LONG EVENINGS\n\nCONTENTS\n\nCHAPTER I. Loomings\nCHAPTER II. The Carpet-Bag\n"
        "CHAPTER III. The Spouter-Inn\n\nCHAPTER I. Loomings\n\n"
            + prose(4) + "\nCHAPTER II. The Carpet-Bag\n\n" + prose(4) + "\nCHAPTER III. The Spouter-Inn\n\n" + prose(4),
        { "CHAPTER I. Loomings", "CHAPTER II. The Carpet-Bag", "CHAPTER III. The Spouter-Inn" },
        { "CHAPTER I", "CHAPTER II", "CHAPTER III" } });
    table.push_back({ "a double-spaced table of contents, then a title page, then the chapters",
        "Contents\n\nChapter 1\n\nChapter 2\n\nChapter 3\n\n" + prose(3) + "\nChapter 1\n\n" + prose(3)
            + "\nChapter 2\n\n" + prose(3) + "\nChapter 3\n\n" + prose(3),
        { "Chapter 1", "Chapter 2", "Chapter 3" }, { "Chapter 1", "Chapter 2", "Chapter 3" } });
    table.push_back({ "a short and a long table of contents, one after the other",
        "CONTENTS\n\nChapter 1\nChapter 2\n\nDETAILED CONTENTS\n\nChapter 1. The Ride\nChapter 2. The Inn\n\n" + prose(3)
            + "\nChapter 1. The Ride\n\n" + prose(3) + "\nChapter 2. The Inn\n\n" + prose(3),
        { "Chapter 1. The Ride", "Chapter 2. The Inn" }, { "Chapter 1", "Chapter 2" } });
    table.push_back({ "a Chinese table of contents",
        "目录\n第一章 开始\n第二章 河\n第三章 灯\n\n第一章 开始\n\n" + chineseProse(5) + "\n第二章 河\n\n" + chineseProse(5)
            + "\n第三章 灯\n\n" + chineseProse(5),
        { "第一章 开始", "第二章 河", "第三章 灯" }, { "第一章", "第二章", "第三章" } });
    table.push_back({ "headings in several languages, a bare numeral, a prologue and an epilogue",
        "Prologue\n\n" + prose(3) + "\nChapter 1\n\n" + prose(3) + "\nCHAPTER II \u2014 THE HARBOUR\n\n" + prose(3)
            + "\nPart Two\n\n" + prose(3) + "\nBook III\n\n" + prose(3) + "\nKapitel 3\n\n" + prose(3) + "\nChapitre IV\n\n"
            + prose(3) + "\nCapítulo 7\n\n" + prose(3) + "\nГлава 5\n\n" + prose(3) + "\nЧасть вторая\n\n" + prose(3)
            + "\n第十二章 风雨\n\n" + chineseProse(5) + "\n第3回\n\n" + chineseProse(5) + "\nXII\n\n" + prose(3)
            + "\nEpilogue\n\n" + prose(3),
        { "Prologue", "Chapter 1", "CHAPTER II \u2014 THE HARBOUR", "Part Two", "Book III", "Kapitel 3", "Chapitre IV",
            "Capítulo 7", "Глава 5", "Часть вторая", "第十二章 风雨", "第3回", "XII", "Epilogue" },
        // Inside a paragraph a bare numeral is not told from the text.
        { "Prologue", "Chapter 1", "CHAPTER II", "Part Two", "Book III", "Kapitel 3", "Chapitre IV", "Capítulo 7",
            "Глава 5", "Часть вторая", "第十二章", "第3回", "Epilogue" } });
    table.push_back({ "a part heading straight above its first chapter is kept with it",
        "PART ONE\n\nCHAPTER 1\n\n" + prose(3) + "\nCHAPTER 2\n\n" + prose(3) + "\nPART TWO\n\nCHAPTER 3\n\n" + prose(3),
        { "PART ONE", "CHAPTER 1", "CHAPTER 2", "PART TWO", "CHAPTER 3" },
        { "PART ONE", "CHAPTER 1", "CHAPTER 2", "PART TWO", "CHAPTER 3" } });
    table.push_back({ "headings with the text right under them, no empty line between",
        "Chapter One\n" + prose(3) + "Chapter Two\n" + prose(3) + "Chapter Twenty-One\n" + prose(3),
        { "Chapter One", "Chapter Two", "Chapter Twenty-One" }, { "Chapter One", "Chapter Two", "Chapter Twenty-One" } });
    table.push_back({ "headings in capitals with text under them that begins with a small letter",
        "CHAPTER 1\n" + lowerProse + "CHAPTER 2\n" + lowerProse + "CHAPTER 3\n" + lowerProse,
        { "CHAPTER 1", "CHAPTER 2", "CHAPTER 3" }, { "CHAPTER 1", "CHAPTER 2", "CHAPTER 3" } });
    table.push_back({ "a book without headings, whose text names chapters and parts",
        "A Quiet Book\n\n" + prose(3) + "Part two of the plan was simple enough for anyone.\n"
            + "Book I read was left on the table.\nShe turned to chapter 2 of the guide and read on.\n"
            + "Part I, he said, was the hardest to write.\n"
            + "The tale, as we read in Chapter 3 Mr Brown wrote down, went on.\n"
            + "It was the part II of the story. The chapter 12 was missing.\n" + prose(3)
            + "I said nothing. Chapter and verse were quoted at us all evening.\n" + prose(2),
        {}, {} });
    return table;
}

// Every book in the four ways the loader can give its lines: the same chapters, each placed where
// its heading is — at the start of its line when it stands on its own, at its keyword inside a
// paragraph.
TEST(ChapterFinderTest, FindsTheHeadingsOfBooks)
{
    const struct {
        const char* what;
        Ends ends;
        Joining joining;
    } modes[] = {
        { "LF", Ends::Lf, Joining::Off },
        { "CR LF", Ends::CrLf, Joining::Off },
        { "CR LF, paragraphs joined", Ends::CrLf, Joining::On },
        { "LF, paragraphs joined", Ends::Lf, Joining::On },
    };
    for (const Book& book : books()) {
        for (const auto& mode : modes) {
            SCOPED_TRACE(std::string(book.what) + "; " + mode.what);
            const DocumentLines lines = loaded(book.text, mode.ends, mode.joining);
            const bool joinedToOneLine = mode.ends == Ends::Lf && mode.joining == Joining::On;
            const std::vector<Chapter> chapters = findChapters(lines);
            EXPECT_EQ(titlesOf(chapters), joinedToOneLine ? book.joined : book.ownLines);
            for (const Chapter& chapter : chapters) {
                ASSERT_GE(chapter.place.line, 0);
                ASSERT_LT(static_cast<size_t>(chapter.place.line), lines.size());
                std::string_view line = lines[static_cast<size_t>(chapter.place.line)];
                line.remove_prefix(static_cast<size_t>(chapter.place.offset));
                EXPECT_EQ(line.substr(0, chapter.title.size()), chapter.title);
                // Inside a paragraph, a heading follows a space.
                if (chapter.place.offset > 0) {
                    EXPECT_EQ(lines[static_cast<size_t>(chapter.place.line)][static_cast<size_t>(chapter.place.offset - 1)], ' ');
                }
            }
        }
    }
}

// The limits: titles are cut after forty characters, never inside a character; no more than
// MostChapters entries are kept; empty and blank books have none.
TEST(ChapterFinderTest, KeepsTitlesAndListsWithinTheirLimits)
{
    const std::string longTitle = "Глава 1. Повесть о том, как поссорился Иван Иванович с Иваном Никифоровичем";
    const std::vector<Chapter> cut = findChapters(loaded(longTitle + "\n" + prose(3), Ends::Lf, Joining::Off));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].title, "Глава 1. Повесть о том, как поссорился И");
    EXPECT_TRUE(isValidUtf8(cut[0].title));

    std::string many;
    for (size_t i = 1; i <= MostChapters + 500; ++i)
        many += "Chapter " + std::to_string(i % 10000) + "\n" + prose(3);
    const std::vector<Chapter> chapters = findChapters(loaded(many, Ends::Lf, Joining::Off));
    ASSERT_EQ(chapters.size(), MostChapters);
    EXPECT_EQ(chapters.back().title, "Chapter " + std::to_string(MostChapters));

    // A text of nothing but headings, one after the other, is one long listing: none is kept, and
    // the run is held in little memory however long it grows.
    std::string listing;
    for (int i = 1; i <= 100000; ++i)
        listing += "CHAPTER " + std::to_string(i) + "\n";
    EXPECT_TRUE(findChapters(loaded(listing, Ends::Lf, Joining::Off)).empty());
    EXPECT_TRUE(findChapters(loaded(listing, Ends::Lf, Joining::On)).empty());

    EXPECT_TRUE(findChapters(loaded("", Ends::Lf, Joining::Off)).empty());
    EXPECT_TRUE(findChapters(loaded("\n\n   \n", Ends::CrLf, Joining::On)).empty());
}

// The chapter that holds a place is the last one whose heading lies at or before it; before the
// first heading it is the first. The chapters are looked for once and found again only when the
// lines change.
TEST(ChapterFinderTest, TellsTheChapterOfAPlaceAndKeepsTheChapters)
{
    DocumentLines lines = loaded("Foreword line\nChapter 1\n" + prose(3) + "Chapter 2\n" + prose(3), Ends::Lf, Joining::Off);
    FoundChapters found;
    const std::vector<Chapter>& chapters = keptChapters(lines, found);
    ASSERT_EQ(titlesOf(chapters), (Titles { "Chapter 1", "Chapter 2" }));
    const struct {
        TextPos place;
        int chapter;
    } cases[] = {
        { { 0, 0 }, 0 }, { { 0, 5 }, 0 }, { { 1, 0 }, 0 }, { { 3, 10 }, 0 }, { { 5, 0 }, 1 }, { { 6, 3 }, 1 },
        { { 900, 0 }, 1 }, { { -1, 0 }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(chapterHolding(chapters, lines, c.place), c.chapter) << c.place.line << "," << c.place.offset;
    EXPECT_EQ(chapterHolding({}, lines, TextPos { 3, 0 }), -1);

    // Kept: the same list, not looked for again.
    found.chapters.push_back(Chapter { "marker", TextPos { 0, 0 } });
    EXPECT_EQ(keptChapters(lines, found).size(), 3u);
    lines = loaded("Chapter 9\n" + prose(3), Ends::Lf, Joining::Off);
    EXPECT_EQ(titlesOf(keptChapters(lines, found)), (Titles { "Chapter 9" }));
}

}
