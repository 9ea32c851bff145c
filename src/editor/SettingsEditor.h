#pragma once

#include "input/Buttons.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class Display;
class Input;

// The settings editor: its image of the configuration file and the screen that lists every
// setting and opens the page that edits it.
class SettingsEditor {
public:
    explicit SettingsEditor(Display& display);

    // Reads lumora.cfg into fileLines and lists its setting lines (all but comments, lines
    // without "=" and the CurrentFile line) in settingNames and settingValues.
    void readFile();
    // Shows the busy notice and writes fileLines back, every listed line rewritten as its name,
    // "=" and its value. A file that readFile could not read is left as it is.
    void writeFile();
    // The editor screen; returns when the user leaves it with Exit.
    void run();
    // Chooses and runs the page for one setting; the value is changed in place when the page
    // accepts.
    void editSetting(const std::string& name, std::string& value);

    Display& display;
    std::vector<std::string> fileLines;
    std::vector<std::string> settingNames;
    std::vector<std::string> settingValues;
    // For every listed setting, the index in fileLines of the line it was read from, so that the
    // rewrite replaces exactly that line and never another one that merely begins with its name.
    std::vector<size_t> settingLineIndexes;
    // Whether the last readFile could read the file; a file that could not be read is never
    // rewritten from the empty lists.
    bool fileWasRead = false;
};

// The members of the number page family; they differ in their steps, ranges and help label.
enum class NumberPage { Speed, Rotation, FontSize, KeyTiming, ShutOffTime };

// The pages. Each takes the editor (for its display), the setting's name (the page's title) and
// its value, which is changed in place when the page accepts.
void editColour(SettingsEditor& editor, const std::string& name, std::string& value);
void editBinding(SettingsEditor& editor, const std::string& name, std::string& value);
void editNumber(SettingsEditor& editor, const std::string& name, std::string& value, NumberPage page);
void editToggle(SettingsEditor& editor, const std::string& name, std::string& value);
// The pickers: a file below the working folder whose name holds one of the comma-separated
// extensions, or a folder of the whole file system. The value becomes the chosen path between
// double quotes; leaving the picker without a choice keeps it.
void chooseFileSetting(SettingsEditor& editor, const std::string& extensions, std::string& value);
void chooseFolderSetting(SettingsEditor& editor, std::string& value);

// What the pages share: the key names in help lines and the loop every page runs in.
namespace editor_pages {

// The name of the key that fires an action: the first button of its first pair.
std::string actionKey(const Display& display, Action action);
// The help line every page ends with: "<Select key> = accept, <Exit key> = abandon".
std::string acceptAbandonLine(const Display& display);
// The value without any double-quote characters.
std::string withoutQuotes(const std::string& value);
// The text between double quotes.
std::string quoted(const std::string& text);

// How a page ends: abandoned with Exit or accepted with Select.
enum class PageEnd { Abandon, Accept };

// The loop of a page. Whenever something changed it clears the canvas, draws the title bar with
// the setting's name, the framed panel, the help lines (the last one at the bottom, the others
// above it) and the page's content, and presents. Then it polls and asks the page's movements,
// which test all their actions in the page's order and say whether any fired; then Exit and
// Select, both asked on every poll, Exit first: Select accepts, and when both are pressed
// together it wins. The page then writes or restores its value.
PageEnd runPage(Display& display, const std::string& title, const std::vector<std::string>& helpLines,
    const std::function<void()>& drawContent, const std::function<bool(Input&)>& moves);

}
