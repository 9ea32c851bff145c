#include "display/Display.h"
#include "input/Input.h"

static const char* const BuiltInLabels[LabelCount] = {
    "Select Doc", "Configure", "Quit", "Loading", "Edit Config Settings", "Select colour element",
    "change element", "change setting", "change size", "change rotation", "change speed", "choose option",
    "accept", "abandon", "No", "Yes", "Error", "Paused", "Playing", "Stopped", "Please wait", "select key",
    "Left", "Right", "Go to\u2026", "Contents", "Bookmarks", "Add bookmark", "Encoding\u2026",
    "No chapters found", "No bookmarks", "Remove bookmark?", "Automatic",
};

// The first pair of every action's default binding; the other pairs bind nothing.
static const ButtonPair DefaultFirstPairs[ActionCount] = {
    { 2, NoButton },   // Left: J-Left
    { 6, NoButton },   // Right: J-Right
    { 0, NoButton },   // LineUp: J-Up
    { 6, NoButton },   // LineDown: J-Right, the same button as Right
    { 15, NoButton },  // PageUp: X-Key
    { 14, NoButton },  // PageDown: Y-Key
    { 13, NoButton },  // Select: B-Key
    { 8, NoButton },   // Exit: Start
    { 9, NoButton },   // Menu: Select
    { 16, 17 },        // Player: Vol-Up with Vol-Dn
    { 16, NoButton },  // VolUp: Vol-Up
    { 17, NoButton },  // VolDown: Vol-Dn
    { 11, 18 },        // GoStart: Right with J-Click
    { 10, 18 },        // GoEnd: Left with J-Click
    { 12, 18 },        // Hibernate: A-Key with J-Click
    { 12, NoButton },  // Navigate: A-Key; the reading menu
};

void Display::resetSettings()
{
    MainFont = "Vera.ttf";
    MainFontSize = DefaultMainFontSize;
    MainFontBold = 0;
    MenuFont = "arial.ttf";
    MenuFontSize = DefaultMenuFontSize;
    MenuFontBold = 0;
    MainFG = { 255, 255, 255 };
    MainBG = { 0, 0, 0 };
    StatBarBG = { 255, 0, 0 };
    MenuHiBG = { 128, 128, 255 };
    Rotate = 0;
    CurrentFile.clear();
    DocBase = "/";
    AudioBase = "/";
    Background.clear();
    JustifyText = 0;
    FixGutenburg = 0;
    ScrollBarPos = 1;
    ConvertExtended = 0;
    Language.clear();
    for (int i = 0; i < LabelCount; ++i)
        labels[static_cast<size_t>(i)] = BuiltInLabels[i];
    rightToLeft = 0;

    for (int action = 0; action < ActionCount; ++action) {
        input.bindings[action].pairs[0] = DefaultFirstPairs[action];
        input.bindings[action].pairs[1] = { NoButton, NoButton };
        input.bindings[action].pairs[2] = { NoButton, NoButton };
    }
    input.KeyDelay = 1000;
    input.KeyRepeat = 300;
    input.LCDShutOff = 120;
    input.Speed = 200;
    input.minSpeed = 50;
}
