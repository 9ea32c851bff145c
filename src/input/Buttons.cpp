/*
 * Looks up display and configuration names in fixed tables; values outside a table get a fallback
 * string, never a null pointer.
 */
#include "input/Buttons.h"

// Indexed by the Action value, so the order must match the enum.
static const char* const ActionNames[ActionCount] = {
    "Left", "Right", "LineUp", "LineDown", "PageUp", "PageDown", "Select", "Exit",
    "Menu", "Player", "VolUp", "VolDown", "GoStart", "GoEnd", "Hibernate",
    "Navigate",
};

const char* actionName(Action action)
{
    int index = static_cast<int>(action);
    return (index >= 0 && index < ActionCount) ? ActionNames[index] : "";
}

// Entry 0 stands for "no button" (-1); code b is entry b + 1.
static const char* const ButtonNames[] = {
    "None", "J-Up", "J-UpLft", "J-Left", "J-DnLft", "J-Down", "J-DnRght", "J-Right", "J-UpRght",
    "Start", "Select", "Left", "Right", "A-Key", "B-Key", "Y-Key", "X-Key", "Vol-Up", "Vol-Dn", "J-Click",
};

const char* buttonName(int code)
{
    // NoButton (19) ends here as "None"; 18 still reads entry 19, "J-Click".
    if (code < -1 || code > 18)
        return ButtonNames[0];
    return ButtonNames[code + 1];
}
