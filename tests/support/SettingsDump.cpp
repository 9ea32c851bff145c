/*
 * Turns the current state of the global display and input objects into text, one name and value
 * per line. dumpSettings only reads those globals, so it shows whatever the last load or reset
 * left there, while dumpDefaults changes them first. The fixed order makes two dumps comparable as
 * plain strings.
 */
#include "SettingsDump.h"

#include "display/Display.h"
#include "input/Input.h"
#include "shell/Globals.h"

#include <sstream>

namespace testing_support {

namespace {

std::string colourText(const Colour& c)
{
    std::ostringstream out;
    out << "(" << c.red << "," << c.green << "," << c.blue << ")";
    return out.str();
}

}

std::string bindingPairs(Action action)
{
    std::string text;
    // Pairs follow each other in their stored order without a separator, as in "(1,2)(3,4)", so
    // the same pairs in another order give a different text. An action with no pairs gives an
    // empty string.
    for (const ButtonPair& pair : input.binding(action).pairs)
        text += "(" + std::to_string(pair.first) + "," + std::to_string(pair.second) + ")";
    return text;
}

std::string dumpSettings()
{
    std::ostringstream out;
    out << "MainFont=" << display.MainFont << "\n"
        << "MainFontSize=" << display.MainFontSize << "\n"
        << "MainFontBold=" << display.MainFontBold << "\n"
        << "MenuFont=" << display.MenuFont << "\n"
        << "MenuFontSize=" << display.MenuFontSize << "\n"
        << "MenuFontBold=" << display.MenuFontBold << "\n"
        << "MainFG=" << colourText(display.MainFG) << "\n"
        << "MainBG=" << colourText(display.MainBG) << "\n"
        << "StatBarBG=" << colourText(display.StatBarBG) << "\n"
        << "MenuHiBG=" << colourText(display.MenuHiBG) << "\n"
        << "Rotate=" << display.Rotate << "\n"
        << "CurrentFile=" << display.CurrentFile << "\n"
        << "DocBase=" << display.DocBase << "\n"
        << "AudioBase=" << display.AudioBase << "\n"
        << "Background=" << display.Background << "\n"
        << "JustifyText=" << display.JustifyText << "\n"
        << "FixGutenburg=" << display.FixGutenburg << "\n"
        << "ScrollBarPos=" << display.ScrollBarPos << "\n"
        << "ConvertExtended=" << display.ConvertExtended << "\n"
        << "Language=" << display.Language << "\n";
    // Labels are named by index, so a difference shows as, say, "label3".
    for (int i = 0; i < LabelCount; ++i)
        out << "label" << i << "=" << display.labels[static_cast<size_t>(i)] << "\n";
    out << "rightToLeft=" << display.rightToLeft << "\n";
    for (int a = 0; a < ActionCount; ++a) {
        out << actionName(static_cast<Action>(a)) << "=" << bindingPairs(static_cast<Action>(a)) << "\n";
    }
    out << "KeyDelay=" << input.KeyDelay << "\n"
        << "KeyRepeat=" << input.KeyRepeat << "\n"
        << "LCDShutOff=" << input.LCDShutOff << "\n"
        << "Speed=" << input.Speed << "\n"
        << "minSpeed=" << input.minSpeed << "\n";
    return out.str();
}

std::string dumpDefaults()
{
    // The reset must come first, as the dump reads the live globals; the earlier values are not
    // put back.
    display.resetSettings();
    return dumpSettings();
}

}
