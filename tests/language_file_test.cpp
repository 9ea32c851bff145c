// Language files: the direction line, the 29 label lines, short, empty and long files, and files
// that cannot be read.

#include "TestSupport.h"

#include "display/Display.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <array>

using namespace testing_support;

namespace {

const std::array<std::string, LabelCount> BuiltIn = {
    "Select Doc", "Configure", "Quit", "Loading", "Edit Config Settings", "Select colour element",
    "change element", "change setting", "change size", "change rotation", "change speed", "choose option",
    "accept", "abandon", "No", "Yes", "Error", "Paused", "Playing", "Stopped", "Please wait", "select key",
    "Left", "Right", "Go to\u2026", "Contents", "Bookmarks", "Add bookmark", "Encoding\u2026",
    "No chapters found", "No bookmarks", "Remove bookmark?", "Automatic",
};

// The 33 labels with some of them replaced.
std::array<std::string, LabelCount> builtInExcept(std::initializer_list<std::pair<int, std::string>> changes)
{
    std::array<std::string, LabelCount> labels = BuiltIn;
    for (const auto& [index, text] : changes)
        labels[static_cast<size_t>(index)] = text;
    return labels;
}

// Both ends are included: (0, 2) gives "T0\nT1\nT2\n", three lines. The direction line is not part
// of it, so callers put "L\n" in front.
std::string numberedLabels(int from, int to)
{
    std::string text;
    for (int i = from; i <= to; ++i)
        text += "T" + std::to_string(i) + "\n";
    return text;
}

class LanguageFileTest : public ::testing::Test {
protected:
    // The file is written before the config is loaded, because the load is what reads it. Each
    // call reuses the name test.lng, so one test can go through many contents.
    void loadWithLanguage(const std::string& content)
    {
        workspace.write("test.lng", content);
        workspace.loadConfig("Language=\"test.lng\"\n");
    }
    TempWorkspace workspace;
};

TEST_F(LanguageFileTest, DirectionLineAndLabelLines)
{
    std::array<std::string, LabelCount> allNumbered;
    for (int i = 0; i < LabelCount; ++i)
        allNumbered[static_cast<size_t>(i)] = "T" + std::to_string(i);

    const struct {
        const char* description;
        std::string content;
        int rightToLeft;
        std::array<std::string, LabelCount> labels;
    } cases[] = {
        { "full file, left to right", "L\n" + numberedLabels(0, 32), 0, allNumbered },
        { "a file of 30 lines, as before the reading menu's screens, keeps their English texts",
          "L\n" + numberedLabels(0, 28), 0, [&] {
              std::array<std::string, LabelCount> labels = allNumbered;
              // Lines T0 to T28 fill labels 0 to 28, so from this index on the file has no line
              // and the built-in text is expected.
              for (int i = NoChaptersLabel; i < LabelCount; ++i)
                  labels[static_cast<size_t>(i)] = BuiltIn[static_cast<size_t>(i)];
              return labels;
          }() },
        { "a file of 25 lines, as before the reading menu, keeps its English labels", "L\n" + numberedLabels(0, 23),
          0, [&] {
              std::array<std::string, LabelCount> labels = allNumbered;
              for (int i = ReadingMenuLabels; i < LabelCount; ++i)
                  labels[static_cast<size_t>(i)] = BuiltIn[static_cast<size_t>(i)];
              return labels;
          }() },
        { "only the exact L is left to right: trailing space", "L \nA\n", 1, builtInExcept({ { 0, "A" } }) },
        { "only the exact L is left to right: byte-order mark", "\xEF\xBB\xBFL\n", 1, BuiltIn },
        { "lower-case l", "l\n", 1, BuiltIn },
        { "any other first line is right to left", "R\n", 1, BuiltIn },
        { "one line L without line feed keeps every label", "L", 0, BuiltIn },
        { "empty file is right to left with built-in labels", "", 1, BuiltIn },
        { "empty label line keeps the built-in text", "L\n\nConfigurer\n", 0, builtInExcept({ { 1, "Configurer" } }) },
        { "spaces-only label replaces the text", "L\n   \n", 0, builtInExcept({ { 0, "   " } }) },
        { "CR LF lines: the first carriage return goes", "L\r\nMenu\r\nA\rB\r\r\n", 0,
          builtInExcept({ { 0, "Menu" }, { 1, "AB\r\r" } }) },
        { "a line of a carriage return alone is empty", "L\r\n\r\nX\r\n", 0, builtInExcept({ { 1, "X" } }) },
        { "lines after the 34th have no effect", "L\n" + numberedLabels(0, 37), 0, allNumbered },
        { "a short file replaces the labels it reaches", "L\n" + numberedLabels(0, 2), 0,
          builtInExcept({ { 0, "T0" }, { 1, "T1" }, { 2, "T2" } }) },
        { "texts are kept unchanged, with spaces and UTF-8", "\nבחר מסמך \n", 1,
          builtInExcept({ { 0, "בחר מסמך " } }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        loadWithLanguage(c.content);
        EXPECT_EQ(display.rightToLeft, c.rightToLeft);
        // Compared one by one, so that a failure names the label's index as well as the case.
        for (int i = 0; i < LabelCount; ++i)
            EXPECT_EQ(display.labels[static_cast<size_t>(i)], c.labels[static_cast<size_t>(i)]) << "label " << i;
    }
}

TEST_F(LanguageFileTest, UnreadableOrRemovedLanguageGivesBuiltInLabels)
{
    workspace.write("pack.zip", "not really an archive");
    // This entry is a valid language file: if it were read from inside the archive, the direction
    // would become 1 and label 0 "Z", and the checks below would fail.
    writeZip(workspace.path() + "/real.zip", { { "x.lng", "R\nZ\n" } });
    for (const char* name : { "missing.lng", "pack.zip/x.lng", "real.zip/x.lng", "." }) {
        SCOPED_TRACE(name);
        workspace.loadConfig(std::string("Language=\"") + name + "\"\n");
        // A file that cannot be read leaves the text left to right, unlike an empty one, which
        // gives 1.
        EXPECT_EQ(display.rightToLeft, 0);
        EXPECT_EQ(display.labels, BuiltIn);
    }

    // After a language has been chosen and then removed, the next load is back to the built-in
    // labels and left-to-right text.
    loadWithLanguage("R\nEins\n");
    // Without proof that the language took effect, the checks after its removal could pass on
    // values that had never changed.
    ASSERT_EQ(display.rightToLeft, 1);
    ASSERT_EQ(display.labels[0], "Eins");
    workspace.loadConfig("Language=\"\"\n");
    EXPECT_EQ(display.rightToLeft, 0);
    EXPECT_EQ(display.labels, BuiltIn);
}

}
