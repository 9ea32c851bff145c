// The editor's file and folder pickers, run over real folders in a temporary working folder, and
// the language picker's choice taking effect through the main menu's settings sequence.

#include "TestSupport.h"

#include "browser/FileBrowser.h"
#include "editor/SettingsEditor.h"
#include "input/Input.h"
#include "shell/Globals.h"
#include "shell/MainMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

class FilePickersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace.loadConfig(shippedConfig());
        // GoEnd's default chord uses buttons that have no key on this pad.
        input.binding(Action::GoEnd).pairs[0] = { 12, NoButton };
        workspace.write("fonts/serif.ttf", "not really a font");
        workspace.write("notes.txt", "not offered");
    }

    std::string chooseFile(const std::string& extensions, const std::string& value)
    {
        std::string result = value;
        chooseFileSetting(settingsEditor, extensions, result);
        return result;
    }

    std::string chooseFolder(const std::string& value)
    {
        std::string result = value;
        chooseFolderSetting(settingsEditor, result);
        return result;
    }

    // The folder picker starts at "/" and lists folders in the order the system delivers them,
    // so a test walks to the workspace by positions taken from its own listing of each folder on
    // the way. In /tmp other test programs make and remove folders meanwhile, which moves those
    // positions; /var/tmp is left alone while the tests run.
    TempWorkspace workspace { access("/var/tmp", W_OK | X_OK) == 0 ? "/var/tmp" : "/tmp" };
};

// Taps LineDown until the highlight stands on the entry of that index (the view starts on
// entry 1), then Select.
void walkTo(ScriptedButtons& script, int index)
{
    for (int i = 1; i < index; ++i)
        script.tap(Action::LineDown);
    script.tap(Action::Select);
}

int indexOf(const FileBrowser& listing, const std::string& name)
{
    auto found = std::find(listing.names.begin(), listing.names.end(), name);
    return found == listing.names.end() ? -1 : static_cast<int>(found - listing.names.begin());
}

// Where the file picker lists the name in that folder.
int fileEntry(const std::string& folder, const std::string& extensions, const std::string& name)
{
    FileBrowser listing(display);
    for (const char* filter : { ".jpg", ".png", ".lng", ".ttf" })
        if (extensions.find(filter) != std::string::npos)
            listing.addFilter(filter);
    listing.listEntries(folder, FileBrowser::InArchive::No);
    return indexOf(listing, name);
}

}

TEST_F(FilePickersTest, FontPickerStoresThePathWalkedFromTheWorkingFolder)
{
    // ".", "..", "[fonts]", "Vera.ttf", "arial.ttf": no "<None>", and notes.txt is not offered.
    {
        ScriptedButtons script;
        script.tap(Action::GoEnd).tap(Action::Select);
        EXPECT_EQ(chooseFile(".ttf", "\"Vera.ttf\""), "\"./arial.ttf\"");
    }
    {
        ScriptedButtons script;
        walkTo(script, 2);   // into fonts
        walkTo(script, 2);   // serif.ttf after ".."
        EXPECT_EQ(chooseFile(".ttf", "\"Vera.ttf\""), "\"./fonts/serif.ttf\"");
    }
}

// The editor sends the fonts to the picker with the collections (a CJK font comes as one) and
// OpenType fonts too; the chosen collection is then the reading font.
TEST_F(FilePickersTest, TheFontPickerOffersCollectionsAndOpenTypeFonts)
{
    fs::create_symlink(CjkFontPath, workspace.path() + "/wqy-microhei.ttc");
    workspace.write("fonts/sans.OTF", "not really a font");
    // ".", "..", "[fonts]", "Vera.ttf", "arial.ttf", "wqy-microhei.ttc".
    {
        ScriptedButtons script;
        script.tap(Action::GoEnd).tap(Action::Select);
        std::string value = "\"Vera.ttf\"";
        settingsEditor.editSetting("MainFont", value);
        EXPECT_EQ(value, "\"./wqy-microhei.ttc\"");
    }
    {
        // fonts/ holds serif.ttf and sans.OTF.
        ScriptedButtons script;
        walkTo(script, 2);
        script.tap(Action::GoEnd).tap(Action::Select);
        std::string value = "\"Vera.ttf\"";
        settingsEditor.editSetting("MenuFont", value);
        EXPECT_EQ(value, "\"./fonts/serif.ttf\"");
    }
    {
        ScriptedButtons script;
        walkTo(script, 2);
        walkTo(script, 2);
        std::string value = "\"Vera.ttf\"";
        settingsEditor.editSetting("MenuFont", value);
        EXPECT_EQ(value, "\"./fonts/sans.OTF\"");
    }
    display.MainFont = "wqy-microhei.ttc";
    display.MainFontSize = 12;
    display.refreshResources();
    EXPECT_EQ(display.textWidth("\xE4\xB8\xAD\xE6\x96\x87", display.mainFont), 24); // 中文, 12 pixels each
}

TEST_F(FilePickersTest, BackgroundAndLanguagePickersEndWithNoneWhichGivesAnEmptyPath)
{
    workspace.write("pictures/sky.JPG", "jpeg bytes");
    for (const char* extensions : { ".jpg,.png", ".lng" }) {
        SCOPED_TRACE(extensions);
        ScriptedButtons script;
        script.tap(Action::GoEnd).tap(Action::Select);
        EXPECT_EQ(chooseFile(extensions, "\"old.png\""), "\"\"");
    }
    ScriptedButtons script;
    walkTo(script, fileEntry(".", ".jpg", "pictures"));
    walkTo(script, 2);   // sky.JPG after "..": the filters match in any letter case
    EXPECT_EQ(chooseFile(".jpg,.png", "\"\""), "\"./pictures/sky.JPG\"");
}

TEST_F(FilePickersTest, ExitOrMenuLeavesTheOldValue)
{
    for (Action leave : { Action::Exit, Action::Menu }) {
        SCOPED_TRACE(actionName(leave));
        {
            ScriptedButtons script;
            script.tap(Action::LineDown).tap(leave);
            EXPECT_EQ(chooseFile(".ttf", "\"Vera.ttf\""), "\"Vera.ttf\"");
        }
        {
            ScriptedButtons script;
            script.tap(Action::LineDown).tap(leave);
            EXPECT_EQ(chooseFolder("\"/books\""), "\"/books\"");
        }
    }
}

TEST_F(FilePickersTest, FolderPickerStoresTheFolderAsWalkedFromTheRoot)
{
    {
        ScriptedButtons script;
        script.tap(Action::GoEnd).tap(Action::Select);
        EXPECT_EQ(chooseFolder("\"/books\""), "\"/\"");
    }

    // Walk from "/" to the working folder, level by level, and choose it there.
    ScriptedButtons script;
    std::string shownPath = "/";
    std::string storedPath;
    for (const fs::path& part : fs::path(workspace.path()).relative_path()) {
        FileBrowser listing(display);
        listing.listFolders(shownPath);
        const int index = indexOf(listing, part.string());
        ASSERT_GT(index, 0) << part;
        walkTo(script, index);
        shownPath += "/" + part.string();
    }
    script.tap(Action::GoEnd).tap(Action::Select);
    EXPECT_EQ(chooseFolder("\"/books\""), "\"/" + workspace.path() + "\"");
}

// A name with a line break would put a line of its own into lumora.cfg.
TEST_F(FilePickersTest, NameWithALineBreakKeepsTheOldValueAndSaysSo)
{
    for (const char* name : { "bad\nname.ttf", "bad\rname.ttf" }) {
        fs::remove_all("fonts");
        workspace.write(std::string("fonts/") + name, "x");
        ScriptedButtons script;
        walkTo(script, 2);
        walkTo(script, 2);
        StderrCapture capture;
        EXPECT_EQ(chooseFile(".ttf", "\"Vera.ttf\""), "\"Vera.ttf\"");
        EXPECT_NE(capture.text().find("line break"), std::string::npos);
    }
    workspace.makeFolder("odd\nfolder");
    ScriptedButtons script;
    std::string shownPath = "/";
    for (const fs::path& part : fs::path(workspace.path()).relative_path()) {
        FileBrowser listing(display);
        listing.listFolders(shownPath);
        walkTo(script, indexOf(listing, part.string()));
        shownPath += "/" + part.string();
    }
    FileBrowser listing(display);
    listing.listFolders(shownPath);
    walkTo(script, indexOf(listing, "odd\nfolder"));
    script.tap(Action::GoEnd).tap(Action::Select);
    StderrCapture capture;
    EXPECT_EQ(chooseFolder("\"/books\""), "\"/books\"");
    EXPECT_NE(capture.text().find("line break"), std::string::npos);
}

// The main menu's "Configure": the editor lists Language, its picker chooses a shipped language
// file, and after the rewrite and reload the menu shows the translated labels.
TEST_F(FilePickersTest, ChoosingAShippedLanguageTranslatesTheMenu)
{
    fs::copy(sourceDir() + "/runtime/languages", "languages");
    struct Case {
        const char* file;
        const char* configure;
        int rightToLeft;
    };
    for (const Case& c : { Case { "de.lng", "Einstellungen", 0 }, Case { "he.lng", "הגדרות", 1 } }) {
        SCOPED_TRACE(c.file);
        workspace.loadConfig(shippedConfig());
        settingsEditor.readFile();
        const auto language = std::find(settingsEditor.settingNames.begin(), settingsEditor.settingNames.end(), "Language");
        ASSERT_NE(language, settingsEditor.settingNames.end());
        const int languageRow = static_cast<int>(language - settingsEditor.settingNames.begin());

        ScriptedButtons script;
        script.tap(Action::LineDown).tap(Action::Select);   // "Configure"
        for (int i = 0; i < languageRow; ++i)
            script.tap(Action::LineDown);
        script.tap(Action::Select);                           // the language picker
        walkTo(script, fileEntry(".", ".lng", "languages"));
        walkTo(script, fileEntry("./languages", ".lng", c.file));
        script.hold({ 8 });                                   // leave the editor
        EXPECT_EQ(MainMenu::run(), 0);

        EXPECT_EQ(display.Language, std::string("./languages/") + c.file);
        EXPECT_EQ(display.labels[1], c.configure);
        EXPECT_EQ(display.rightToLeft, c.rightToLeft);
        std::string expected = shippedConfig();
        expected.replace(expected.find("Language=\"\""), 11, std::string("Language=\"./languages/") + c.file + "\"");
        EXPECT_EQ(workspace.read("lumora.cfg"), expected);

        // The menu now draws its translated items: the highlight bar is as wide as the widest.
        int widest = 0;
        for (int k = 0; k < 3; ++k)
            widest = std::max(widest, display.textWidth("  " + display.labels[static_cast<size_t>(k)] + "  ", display.menuFont));
        ScriptedButtons menuScript;
        menuScript.then([widest] {
            const int Hm = display.menuLineHeight;
            const int x = (display.logicalWidth - widest) / 2;
            const int y = (display.logicalHeight - 4 * Hm) / 2 + Hm / 2;
            const Colour highlight = display.MenuHiBG;
            EXPECT_EQ(canvasPixel(x, y), highlight);
            EXPECT_EQ(canvasPixel(x + widest - 1, y), highlight);
            EXPECT_NE(canvasPixel(x + widest + 1, y), highlight);
        });
        menuScript.hold({ 8 });
        EXPECT_EQ(MainMenu::run(), 0);
    }
}
