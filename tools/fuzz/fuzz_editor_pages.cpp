// The value readers of the settings editor's pages and of the settings loader, on fuzzed values.
// A page is opened on the value, a fuzzed handful of buttons is pressed, and the page is left
// with accept or abandon, as the user would.
//
// Checked: every page returns; accepted colours are six upper-case hexadecimal digits between
// double quotes, bindings are codes, "+" and "," between double quotes, numbers are plain
// decimal, two-option values "0" or "1"; an abandoned colour or binding keeps its digits.

#include "FuzzSupport.h"

#include "editor/SettingsEditor.h"
#include "settings/ValueReaders.h"
#include "shell/Globals.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace fuzz_support;

namespace {

bool isQuoted(const std::string& value)
{
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

std::string inner(const std::string& value)
{
    return value.substr(1, value.size() - 2);
}

void checkColour(const std::string& value)
{
    if (!isQuoted(value) || value.size() != 8)
        abort();
    for (char c : inner(value))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            abort();
}

void checkBinding(const std::string& value)
{
    if (!isQuoted(value))
        abort();
    for (char c : inner(value))
        if (!((c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-'))
            abort();
}

void checkNumber(const std::string& value)
{
    if (value.empty())
        abort();
    for (size_t i = 0; i < value.size(); ++i)
        if (!((value[i] >= '0' && value[i] <= '9') || (i == 0 && value[i] == '-' && value.size() > 1)))
            abort();
}

const Action Moves[] = { Action::Left, Action::Right, Action::LineUp, Action::LineDown, Action::PageUp, Action::PageDown };

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    enterWorkFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Choices choices(data, size);
    const uint8_t pageChoice = choices.byte();
    const std::string presses = choices.field();
    const std::string original = choices.rest();

    // The loader's readers on the same text.
    readDecimal(original);
    readButtonCode(original);
    readBindingPieces(original);
    const Colour colour = readColour(original);
    if (colour.red < 0 || colour.red > 255 || colour.green < 0 || colour.green > 255 || colour.blue < 0
        || colour.blue > 255)
        abort();
    Binding binding;
    readBinding(original, binding);

    std::vector<std::vector<ButtonCode>> steps;
    for (size_t i = 0; i < presses.size() && i < 24; ++i)
        steps.push_back({ firstButton(Moves[static_cast<uint8_t>(presses[i]) % 6]) });
    const bool abandon = (pageChoice & 0x80) != 0;
    const ButtonCode leave = firstButton(abandon ? Action::Exit : Action::Select);
    steps.push_back({ leave });
    ScriptedPad pad(steps, { leave });

    std::string value = original;
    switch (pageChoice % 9) {
    case 0:
        editColour(settingsEditor, "MainFG", value);
        if (abandon ? value != "\"" + editor_pages::withoutQuotes(original) + "\"" : false)
            abort();
        if (!abandon)
            checkColour(value);
        break;
    case 1:
        editBinding(settingsEditor, "LineDown", value);
        if (abandon ? value != "\"" + editor_pages::withoutQuotes(original) + "\"" : false)
            abort();
        if (!abandon)
            checkBinding(value);
        break;
    case 2: editNumber(settingsEditor, "Speed", value, NumberPage::Speed); break;
    case 3: editNumber(settingsEditor, "Rotate", value, NumberPage::Rotation); break;
    case 4: editNumber(settingsEditor, "MainFontSize", value, NumberPage::FontSize); break;
    case 5: editNumber(settingsEditor, "KeyDelay", value, NumberPage::KeyTiming); break;
    case 6: editNumber(settingsEditor, "LCDShutOff", value, NumberPage::ShutOffTime); break;
    case 7:
        editToggle(settingsEditor, "JustifyText", value);
        if (!abandon && value != "0" && value != "1")
            abort();
        break;
    default:
        // The editor's own choice of page by the setting's name, with a fuzzed name. The file and
        // folder pickers walk the file system and are left out.
        for (const char* picker : { "MainFont", "MenuFont", "Background", "Language", "DocBase", "AudioBase" })
            if (original == picker)
                return 0;
        settingsEditor.editSetting(original, value);
        break;
    }
    if (pageChoice % 9 >= 2 && pageChoice % 9 <= 6) {
        if (abandon ? value != original : false)
            abort();
        if (!abandon)
            checkNumber(value);
    }
    return 0;
}
