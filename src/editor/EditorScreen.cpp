#include "display/Display.h"
#include "display/ScrollingList.h"
#include "editor/SettingsEditor.h"
#include "input/Input.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool isOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names)
        if (name == candidate)
            return true;
    return false;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Draws the list of settings: the title bar, the frame and one row per visible setting, the
// highlighted one on the highlight colour, names at the left and values right-aligned.
void drawEditorScreen(SettingsEditor& editor, const ScrollingList& list)
{
    Display& display = editor.display;
    const int W = display.logicalWidth;
    const int H = display.logicalHeight;
    const int Hm = display.menuLineHeight;
    TTF_Font* font = display.menuFont;
    const int count = static_cast<int>(editor.settingNames.size());

    display.clear();
    display.fillRoundRect(2, 2, W - 6, Hm, 3, display.StatBarBG);
    const std::string& title = display.labels[4];
    display.drawTextClipped((W - display.textWidth(title, font)) / 2, 2, W - 6, Hm, title, font);
    display.fillRoundRect(2, Hm + 6, W - 6, H + 6 - 2 * Hm, 4, display.MainFG);
    display.fillRoundRect(3, Hm + 7, W - 8, H + 4 - 2 * Hm, 4, display.MainBG);
    for (int row = 0; row <= list.lastRow(); ++row) {
        const int i = list.entryOnRow(row);
        if (i < 0 || i >= count)
            break;
        const int y = Hm + 10 + row * Hm;
        if (i == list.highlighted())
            display.fillRect(3, y, W - 7, Hm, display.MenuHiBG);
        const std::string& name = editor.settingNames[static_cast<size_t>(i)];
        const std::string& value = editor.settingValues[static_cast<size_t>(i)];
        display.drawText(4, y, name, font);
        display.drawText(W - 6 - display.textWidth(value, font), y, value, font);
    }
    display.present();
}

}

void SettingsEditor::run()
{
    Input& input = display.input;
    // The list may hold fewer entries than the value list if a caller filled them unevenly.
    ScrollingList list(static_cast<int>(std::min(settingNames.size(), settingValues.size())));
    bool leaving = false;
    bool redraw = true;

    while (!leaving) {
        const int Hm = display.menuLineHeight > 0 ? display.menuLineHeight : 1;
        list.setLastRow(display.logicalHeight / Hm - 3);

        if (redraw)
            drawEditorScreen(*this, list);
        redraw = false;

        input.poll();
        // Every action is asked after every poll, so that several may act in the same poll.
        // PageUp jumps to the first setting; PageDown moves the highlight a page down and, once it
        // passes the last row, makes it the first. With no settings at all the movements and
        // Select have nothing to act on.
        using L = ScrollingList;
        if (list.follow(input,
                { { Action::LineUp, &L::lineUp }, { Action::LineDown, &L::lineDown }, { Action::PageUp, &L::toStart },
                    { Action::PageDown, &L::jumpDown } },
                L::Asking::All))
            redraw = true;
        if (input.triggered(Action::Exit))
            leaving = true;
        if (input.triggered(Action::Select)) {
            redraw = true;
            const int selected = list.highlighted();
            if (selected >= 0 && selected < list.count())
                editSetting(settingNames[static_cast<size_t>(selected)], settingValues[static_cast<size_t>(selected)]);
        }
        if (input.triggered(Action::Menu))
            redraw = true;
    }
}

void SettingsEditor::editSetting(const std::string& name, std::string& value)
{
    // The first rule that matches chooses the page; names are compared exactly.
    if (isOneOf(name, { "MainFont", "MenuFont" }))
        chooseFileSetting(*this, ".ttf,.ttc,.otf", value); // TrueType, TrueType collections, OpenType
    else if (name == "Background")
        chooseFileSetting(*this, ".jpg,.png", value);
    else if (name == "Language")
        chooseFileSetting(*this, ".lng", value);
    else if (isOneOf(name, { "DocBase", "AudioBase" }))
        chooseFolderSetting(*this, value);
    else if (contains(name, "FG") || contains(name, "BG"))
        editColour(*this, name, value);
    else if (name.compare(0, 4, "Line") == 0 || name.compare(0, 4, "Page") == 0
        || isOneOf(name, { "Left", "Right", "Menu", "Select", "Exit", "Player", "VolUp", "VolDown", "GoStart",
                             "GoEnd", "Hibernate", "Navigate" }))
        editBinding(*this, name, value);
    // Characters 5 to 12 of the name; a shorter name has no such characters and never matches.
    else if (name.size() >= 12 && name.compare(4, 8, "FontSize") == 0)
        editNumber(*this, name, value, NumberPage::FontSize);
    else if (name == "Rotate")
        editNumber(*this, name, value, NumberPage::Rotation);
    else if (isOneOf(name, { "Speed", "minSpeed" }))
        editNumber(*this, name, value, NumberPage::Speed);
    else if (isOneOf(name, { "KeyDelay", "KeyRepeat" }))
        editNumber(*this, name, value, NumberPage::KeyTiming);
    else if (name == "LCDShutOff")
        editNumber(*this, name, value, NumberPage::ShutOffTime);
    else if (value == "0" || value == "1")
        editToggle(*this, name, value);
}
