// Documents in other encodings than UTF-8: one short story saved in every common encoding loads to
// the lines of its UTF-8 version, from a plain file and from a ZIP member, and shows the same page;
// damaged UTF-8 and text that cannot be told or converted stay as they are.

#include "CharacterWalk.h"
#include "DetectedEncoding.h"
#include "IconvConversion.h"
#include "LineSplitting.h"
#include "TestSupport.h"

#include "reading/DocumentLoading.h"
#include "reading/PageComposition.h"
#include "reading/TextCleanup.h"
#include "reading/CodePageTable.h"
#include "reading/TextEncoding.h"
#include "platform/Utf8.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace testing_support;

namespace {

using Lines = std::vector<std::string>;

// The story, passage by passage; each encoding holds the passages its characters allow.
const std::string Title = "The Keeper of the Light";
const std::string Latin =
    "The lighthouse keeper of Saint-Aubin, old Math\u00e9o Br\u00fcckner, kept a small caf\u00e9 on the quay.\n"
    "Every evening he served cr\u00e8me br\u00fbl\u00e9e to the fishermen and told them about the se\u00f1ora who had\n"
    "crossed the frozen fjord on skis. Na\u00efve visitors believed him; the regulars only smiled, paid\n"
    "for their d\u00e9jeuner and walked home past the fa\u00e7ade of the old ch\u00e2teau, where Zo\u00eb and Ren\u00e9e sold\n"
    "smoked eel, p\u00e2t\u00e9 and Gruy\u00e8re until the lamps went out.";
const std::string Typographic =
    "\u201cIs the lamp lit?\u201d asked the girl at the door. \u2018Always,\u2019 he said \u2014 and then, after a pause\u2026\n"
    "\u2018unless the sea forgets us.\u2019 She laughed \u2014 he did not.";
const std::string Cyrillic =
    "Смотритель маяка каждый вечер поднимался по узкой винтовой лестнице. Он зажигал огонь,\n"
    "садился у окна и записывал в тетрадь всё, что видел: корабли, птиц, облака над заливом.\n"
    "Зимой море замерзало, и тогда он перечитывал старые письма своей сестры, которая жила\n"
    "далеко на юге, в тёплом городе у широкой реки. Ещё он любил чай с мёдом и чёрный хлеб.";
const std::string CyrillicTypographic =
    "«Горит ли фонарь?» — спросила девочка. \u201cВсегда\u201d, — ответил он\u2026 и улыбнулся.";
const std::string Greek =
    "Ο φύλακας του φάρου ανέβαινε κάθε βράδυ τη στενή σκάλα. Άναβε τη φλόγα, καθόταν\n"
    "στο παράθυρο και έγραφε σε ένα τετράδιο ό,τι έβλεπε: καράβια, πουλιά και σύννεφα πάνω από\n"
    "τον κόλπο. Τον χειμώνα διάβαζε τα παλιά γράμματα της αδελφής του.";
const std::string SimplifiedChinese =
    "灯塔看守人每天晚上都爬上狭窄的楼梯。他点亮灯火，坐在窗边，把看到的一切都写在本子上：\n"
    "船只、海鸟和海湾上空的云。冬天海水结冰的时候，他就读姐姐从南方寄来的旧信。\n"
    "姐姐住在河边的一座温暖的小城里，每个月都给他写一封长信，讲她的花园和她的邻居。";
const std::string TraditionalChinese =
    "燈塔看守人每天晚上都爬上狹窄的樓梯。他點亮燈火，坐在窗邊，把看到的一切都寫在本子上：\n"
    "船隻、海鳥和海灣上空的雲。冬天海水結冰的時候，他就讀姐姐從南方寄來的舊信。\n"
    "姐姐住在河邊的一座溫暖的小城裡，每個月都給他寫一封長信，講她的花園和她的鄰居。";
const std::string Japanese =
    "灯台守は毎晩、狭いらせん階段を上りました。火をともすと、窓辺に座って、見たものを\n"
    "すべてノートに書きとめました。船や海鳥、湾の上に浮かぶ雲のことです。冬になって海が\n"
    "凍ると、南の町に住む姉からの古い手紙を読み返しました。姉は川のそばの暖かい町に住んでいて、\n"
    "毎月長い手紙を書いてくれました。";
const std::string Korean =
    "등대지기는 매일 저녁 좁은 계단을 올라갔습니다. 그는 불을 켜고 창가에 앉아 본 것을\n"
    "모두 공책에 적었습니다. 배와 바닷새, 그리고 만 위의 구름을 적었습니다. 겨울에 바다가\n"
    "얼면 남쪽 도시에 사는 누나의 오래된 편지를 다시 읽었습니다. 누나는 강가의 따뜻한\n"
    "마을에 살았고 매달 긴 편지를 보내 주었습니다.";

// The story with the given passages, with CR LF line ends (as e-texts from old devices come).
std::string story(const std::vector<std::string>& passages)
{
    std::string text = Title + "\n\n";
    for (size_t i = 0; i < passages.size(); ++i)
        text += (i > 0 ? "\n\n" : "") + passages[i];
    text += "\n";
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

const std::vector<std::string> EveryPassage { Latin, Typographic, Cyrillic, CyrillicTypographic, Greek,
    SimplifiedChinese, Japanese, Korean };

// The text converted from UTF-8 by iconv; the test fails when a character has no place there.
std::string encode(const std::string& utf8, const char* encoding)
{
    std::string out;
    if (!convertWithIconv(utf8, encoding, "UTF-8", out))
        ADD_FAILURE() << "iconv cannot write " << encoding << ", or it cannot hold the text (errno " << errno << ")";
    return out;
}

struct Saved {
    const char* name;
    std::vector<std::string> passages;
    std::string bytes;
    const char* detected; // what the loader converts from ("" when the bytes stay as they are)
};

std::vector<Saved> everyEncoding()
{
    const std::string all = story(EveryPassage);
    return {
        { "UTF-8", EveryPassage, all, "" },
        { "UTF-8 with a byte-order mark", EveryPassage, "\xEF\xBB\xBF" + all, "" },
        { "UTF-16LE with a byte-order mark", EveryPassage, "\xFF\xFE" + encode(all, "UTF-16LE"), "UTF-16" },
        { "UTF-16BE with a byte-order mark", EveryPassage, "\xFE\xFF" + encode(all, "UTF-16BE"), "UTF-16" },
        // Without a mark, told by the zero high bytes of the Latin letters.
        { "UTF-16LE without a byte-order mark", { Latin, Typographic }, encode(story({ Latin, Typographic }), "UTF-16LE"),
            "UTF-16LE" },
        { "UTF-16BE without a byte-order mark", { Latin, Typographic }, encode(story({ Latin, Typographic }), "UTF-16BE"),
            "UTF-16BE" },
        { "Windows-1252", { Latin, Typographic }, encode(story({ Latin, Typographic }), "WINDOWS-1252"), "WINDOWS-1252" },
        // The detector names ISO-8859-1, which is read as its superset Windows-1252.
        { "ISO-8859-1", { Latin }, encode(story({ Latin }), "ISO-8859-1"), "WINDOWS-1252" },
        { "Windows-1251", { Cyrillic, CyrillicTypographic }, encode(story({ Cyrillic, CyrillicTypographic }), "WINDOWS-1251"),
            "WINDOWS-1251" },
        { "KOI8-R", { Cyrillic }, encode(story({ Cyrillic }), "KOI8-R"), "KOI8-R" },
        { "GB18030", { SimplifiedChinese }, encode(story({ SimplifiedChinese }), "GB18030"), "GB18030" },
        { "Big5", { TraditionalChinese }, encode(story({ TraditionalChinese }), "BIG5"), "BIG5" },
        { "Shift-JIS", { Japanese }, encode(story({ Japanese }), "SHIFT_JIS"), "SHIFT_JIS" },
        // The detector names UHC (Windows-949), the superset of EUC-KR.
        { "EUC-KR", { Korean }, encode(story({ Korean }), "EUC-KR"), "UHC" },
        // 7-bit text with escape sequences, valid UTF-8 by its bytes.
        { "ISO-2022-JP", { Japanese }, encode(story({ Japanese }), "ISO-2022-JP"), "ISO-2022-JP" },
        { "ISO-2022-KR", { Korean }, encode(story({ Korean }), "ISO-2022-KR"), "ISO-2022-KR" },
    };
}

class TextEncodingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        symlink(DejaVuFontPath, (workspace.path() + "/DejaVuSans.ttf").c_str());
        workspace.loadConfig(shippedConfig());
    }

    TempWorkspace workspace;
};

TEST_F(TextEncodingTest, EveryEncodingLoadsToTheLinesOfTheUtf8Version)
{
    const std::vector<Saved> saved = everyEncoding();
    for (int convertExtended : { 0, 1 }) {
        for (int fixGutenburg : { 0, 1 }) {
            display.ConvertExtended = convertExtended;
            display.FixGutenburg = fixGutenburg;
            for (size_t i = 0; i < saved.size(); ++i) {
                const Saved& s = saved[i];
                SCOPED_TRACE(std::string(s.name) + ", ConvertExtended " + std::to_string(convertExtended)
                    + ", FixGutenburg " + std::to_string(fixGutenburg));
                EXPECT_EQ(detectedEncoding(s.bytes), s.detected);
                const std::string name = "story" + std::to_string(i);
                workspace.write("books/" + name + ".utf8", story(s.passages));
                workspace.write("books/" + name + ".txt", s.bytes);
                writeZip(workspace.path() + "/books/" + name + ".zip", { { "story.txt", s.bytes } });
                const Lines expected = loadLines("books/" + name + ".utf8");
                ASSERT_GE(expected.size(), 3u);
                EXPECT_EQ(loadLines("books/" + name + ".txt"), expected);
                EXPECT_EQ(loadLines("books/" + name + ".zip/story.txt"), expected);
            }
        }
    }
}

TEST_F(TextEncodingTest, ConvertExtendedGivesTheSameAsciiQuotesForWindows1252AndUtf8)
{
    display.ConvertExtended = 1;
    const std::string utf8 = story({ Latin, Typographic });
    workspace.write("utf8.txt", utf8);
    workspace.write("cp1252.txt", encode(utf8, "WINDOWS-1252"));
    const Lines lines = loadLines("utf8.txt");
    EXPECT_EQ(loadLines("cp1252.txt"), lines);
    const std::string expectedQuotes =
        "\"Is the lamp lit?\" asked the girl at the door. 'Always,' he said - and then, after a pause...";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expectedQuotes), lines.end());

    // Every encoding of the table gives valid UTF-8 lines with ConvertExtended on.
    for (const Saved& s : everyEncoding()) {
        SCOPED_TRACE(s.name);
        workspace.write("any.txt", s.bytes);
        for (const std::string& line : loadLines("any.txt"))
            EXPECT_TRUE(isValidUtf8(line)) << line;
    }
}

TEST_F(TextEncodingTest, AsciiWithWindows1252QuotesIsWindows1252)
{
    // Too short for the detector, which names Windows-1258, a Macintosh code page or Windows-1250
    // for such texts; the bytes sit on every position of a sixteen-byte block and at the end.
    struct Case {
        std::string bytes;
        std::string withConvertExtended;
        std::string asUtf8;
    };
    const Case cases[] = {
        { "it\x92s", "it's", "it\u2019s" },
        { "Hi \x93there\x94", "Hi \"there\"", "Hi \u201cthere\u201d" },
        { "wait\x85", "wait...", "wait\u2026" },
        { "a\x97" "b\x1F", "a-b", "a\u2014b\x1F" },
        { "0123456789abcde\x91" "0123456789abcd\x92\x93" "0123456789abcdef\x94",
            "0123456789abcde'0123456789abcd'\"0123456789abcdef\"",
            "0123456789abcde\u20180123456789abcd\u2019\u201c0123456789abcdef\u201d" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withConvertExtended);
        EXPECT_EQ(detectedEncoding(c.bytes), "WINDOWS-1252");
        workspace.write("quotes.txt", c.bytes);
        display.ConvertExtended = 1;
        EXPECT_EQ(loadLines("quotes.txt"), Lines { c.withConvertExtended });
        display.ConvertExtended = 0;
        EXPECT_EQ(loadLines("quotes.txt"), Lines { c.asUtf8 });
    }
    // Another byte above ASCII, in a block or in the last bytes, leaves the text to the detector,
    // and the conversion it names makes UTF-8 of all of it.
    display.ConvertExtended = 1;
    for (const std::string& bytes : { std::string("0123456789abcdef0123456789abcdef\x93" "caf\xE9\x94"),
             std::string("caf\xE9 0123456789abcdef0123456789abcdef\x93\x94") }) {
        workspace.write("accent.txt", bytes);
        const Lines lines = loadLines("accent.txt");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(isValidUtf8(lines[0])) << lines[0];
    }
}

TEST_F(TextEncodingTest, TextThatCannotBeToldOrConvertedStaysAsItIs)
{
    const std::string utf8 = story(EveryPassage);
    const std::string cp1252 = encode(story({ Latin, Typographic }), "WINDOWS-1252");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        // A stray Windows-1252 quote and a character cut off at the end: the detector still
        // answers UTF-8, and the damaged bytes are shown as they are.
        { "damaged UTF-8", utf8.substr(0, 700) + "\x93" + utf8.substr(700) + "\xD0" },
        { "UTF-8 with a few Latin-1 bytes", utf8 + "caf\xE9 cr\xE8me\r\n" },
        // The detector names ISO-8859-1, but 0x81 has no character in Windows-1252.
        { "a byte the code page does not have", cp1252.substr(0, 200) + "\x81" + cp1252.substr(200) },
        // Too little for the detector to tell.
        { "a few stray bytes", "\x96\x80\x81\x84 and \xFE" },
        // A UTF-16 mark before an odd number of bytes: the last character is cut off.
        { "truncated UTF-16", "\xFF\xFE" + encode(utf8, "UTF-16LE") + "A" },
    };
    for (const Case& c : cases) {
        workspace.write("bytes.txt", c.bytes);
        for (int convertExtended : { 0, 1 }) {
            for (int fixGutenburg : { 0, 1 }) {
                SCOPED_TRACE(std::string(c.name) + ", ConvertExtended " + std::to_string(convertExtended)
                    + ", FixGutenburg " + std::to_string(fixGutenburg));
                display.ConvertExtended = convertExtended;
                display.FixGutenburg = fixGutenburg;
                Lines raw;
                if (fixGutenburg)
                    splitAndJoinLines(convertExtended, c.bytes, raw, "\n");
                else
                    splitLines(convertExtended, c.bytes, raw, "\n");
                EXPECT_EQ(loadLines("bytes.txt"), raw);
            }
        }
    }
}

// The page drawn for the document at path from its first line, in DejaVu Sans.
std::vector<Uint32> firstPage(const std::string& path)
{
    display.CurrentFile = path;
    loadDocument();
    document.drawPos = TextPos();
    document.anchorPos = TextPos();
    drawPageForward(Shift::No);
    return canvasCopy();
}

TEST_F(TextEncodingTest, Windows1251AndUtf16ShowThePageOfTheUtf8Version)
{
    display.MainFont = "DejaVuSans.ttf";
    display.refreshResources();
    const std::string cyrillic = story({ Cyrillic, CyrillicTypographic });
    workspace.write("utf8.txt", cyrillic);
    workspace.write("cp1251.txt", encode(cyrillic, "WINDOWS-1251"));
    const std::string all = story(EveryPassage);
    workspace.write("all-utf8.txt", all);
    workspace.write("all-utf16.txt", "\xFF\xFE" + encode(all, "UTF-16LE"));

    const std::vector<Uint32> page = firstPage("utf8.txt");
    EXPECT_EQ(firstPage("cp1251.txt"), page);
    const std::vector<Uint32> allPage = firstPage("all-utf8.txt");
    EXPECT_EQ(firstPage("all-utf16.txt"), allPage);

    // The comparison can fail: the bytes drawn as they were read give another page.
    document.lines.release();
    std::vector<std::string> raw;
    splitLines(false, encode(cyrillic, "WINDOWS-1251"), raw, "\n");
    document.lines = raw;
    document.drawPos = TextPos();
    document.anchorPos = TextPos();
    drawPageForward(Shift::No);
    EXPECT_NE(canvasCopy(), page);
}

// Texts made of random pieces.
std::string randomText(uint32_t& state, const std::vector<std::string>& pieces, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        text += pieces[(state >> 8) % pieces.size()];
    }
    return text;
}

TextBuffer bufferOf(const std::string& text)
{
    TextBuffer buffer(static_cast<char*>(std::malloc(text.size() + 1)));
    std::memcpy(buffer.get(), text.data(), text.size());
    return buffer;
}

TEST(CodePageTable, ConvertsAsIconvDoesAndStopsAtAByteTheCodePageLacks)
{
    // Every byte a code page has, in short texts and long ones, mostly ASCII or mostly not. The
    // code pages lack none, one, a few or many bytes.
    // VISCII puts Vietnamese letters in the place of six ASCII control codes.
    for (const std::string encoding : { "WINDOWS-1252", "WINDOWS-1251", "KOI8-R", "ISO-8859-7", "WINDOWS-1253", "VISCII" }) {
        CodePage page;
        ASSERT_TRUE(makeCodePage(encoding, page)) << encoding;
        EXPECT_EQ(page.keepsAscii, encoding != "VISCII");
        std::vector<std::string> pieces { "\n", "\r\n", " ", "word" };
        std::string missing;
        for (int value = 1; value < 256; ++value) {
            if (page.length[value] != 0)
                pieces.push_back(std::string(1, static_cast<char>(value)));
            else
                missing += static_cast<char>(value);
        }
        std::vector<std::string> sparse = pieces;
        sparse.insert(sparse.end(), 1000, "plain ascii words ");
        uint32_t state = 5;
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::string(encoding) + ", round " + std::to_string(round));
            const std::string text = randomText(state, round % 2 ? sparse : pieces, round < 18 ? 1 + round * 7 : 150000);
            std::string expected;
            ASSERT_TRUE(convertWithIconv(text, "UTF-8", encoding.c_str(), expected));
            // Converted in the text's own buffer, which grows.
            for (bool throughIconvsName : { false, true }) {
                TextBuffer buffer = bufferOf(text);
                size_t size = text.size();
                ASSERT_TRUE(throughIconvsName ? convertToUtf8(buffer, size, encoding) : convertByCodePage(buffer, size, page));
                EXPECT_TRUE(std::string_view(buffer.get(), size) == expected);
            }
            if (!missing.empty()) {
                const std::string damaged = text + missing.substr(round % missing.size(), 1) + text;
                TextBuffer buffer = bufferOf(damaged);
                size_t size = damaged.size();
                EXPECT_FALSE(convertByCodePage(buffer, size, page));
                EXPECT_FALSE(convertToUtf8(buffer, size, encoding));
                EXPECT_TRUE(std::string_view(buffer.get(), size) == damaged) << "the text is left as it is";
            }
        }
    }
    // Multi-byte and stateful encodings have no table.
    for (const char* encoding : { "UTF-16", "SHIFT_JIS", "ISO-2022-JP", "UTF-8" }) {
        CodePage page;
        EXPECT_FALSE(makeCodePage(encoding, page)) << encoding;
    }
}

// The check looks at many bytes at once and tells a character's bytes from those before it across
// the edges of what it looks at: every fault (and every valid character at the limits of the
// rules) is placed at each position of a long Cyrillic or ASCII text, and at its very end.
TEST(Utf8Validity, AgreesWithACharacterWalkWhereverAByteLies)
{
    const std::vector<std::string> pieces = {
        "\xC3\xA9", "\xE2\x80\x94", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEF\xBF\xBF", "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF", // valid, at the limits
        "\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xC2", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xE2\x80", "\xF0\x90\x80", "\xD0\x96\x96", "\xE2\x80\x94\x94",
    };
    const std::string backgrounds[] = { "Смотритель маяка каждый вечер поднимался по узкой винтовой лестнице. Он зажигал огонь.",
        "The keeper of the light climbed the narrow stair every evening and lit the lamp at dusk." };
    for (const std::string& background : backgrounds) {
        ASSERT_TRUE(isValidUtf8(background));
        for (const std::string& piece : pieces) {
            for (size_t at = 0; at <= background.size(); ++at) {
                std::string text = background + background;
                text.insert(at, piece);
                EXPECT_EQ(isValidUtf8(text), validByWalking(text)) << "piece of " << piece.size() << " bytes at " << at;
                const std::string ending = background.substr(0, at) + piece;
                EXPECT_EQ(isValidUtf8(ending), validByWalking(ending)) << "ending piece at " << at;
            }
        }
    }
}

TEST_F(TextEncodingTest, TheSampleLibrarysRussianStoryIsReadFromWindows1251)
{
    const std::string bytes = readWholeFile(sourceDir() + "/runtime/library/winter-lighthouse.txt");
    EXPECT_FALSE(isValidUtf8(bytes));
    EXPECT_EQ(detectedEncoding(bytes), "WINDOWS-1251");
    workspace.write("winter-lighthouse.txt", bytes);
    const Lines lines = loadLines("winter-lighthouse.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ЗИМНИЙ МАЯК");
    for (const std::string& line : lines)
        EXPECT_TRUE(isValidUtf8(line)) << line;
}

}
