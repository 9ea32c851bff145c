#include "display/Display.h"
#include "editor/SettingsEditor.h"
#include "input/Input.h"
#include "settings/ValueReaders.h"

#include <algorithm>
#include <climits>

using namespace editor_pages;

namespace {

// The speed values are 0 and 100..250: anything stepped below 100 becomes 0 going down and 100
// going up.
long long speedDown(long long number)
{
    return number < 100 ? 0 : number;
}

long long speedUp(long long number)
{
    return std::min(std::max(number, 100LL), 250LL);
}

// The steps of one member of the family. The arithmetic is done in long long so that a number
// read from the file at the ends of the int range cannot overflow.
struct NumberRules {
    int helpLabel;
    bool hasPaging;

    long long lineUp(NumberPage page, long long number) const
    {
        switch (page) {
        case NumberPage::Speed:
            return speedDown(number - 1);
        case NumberPage::Rotation:
            return number - 90 < 0 ? 270 : number - 90;
        case NumberPage::FontSize:
            return std::max(number - 1, 5LL);
        case NumberPage::KeyTiming:
            return std::max(number - 50, 0LL);
        case NumberPage::ShutOffTime:
            return std::max(number - 30, 30LL);
        }
        return number;
    }

    long long lineDown(NumberPage page, long long number) const
    {
        switch (page) {
        case NumberPage::Speed:
            return speedUp(number + 1);
        case NumberPage::Rotation:
            return number + 90 > 270 ? 0 : number + 90;
        case NumberPage::FontSize:
            return std::min(number + 1, 38LL);
        case NumberPage::KeyTiming:
            return std::min(number + 50, 2000LL);
        case NumberPage::ShutOffTime:
            return std::min(number + 30, 600LL);
        }
        return number;
    }

    long long pageUp(NumberPage page, long long number) const
    {
        switch (page) {
        case NumberPage::Speed:
            return speedDown(number - 10);
        case NumberPage::KeyTiming:
            return std::max(number - 100, 0LL);
        case NumberPage::ShutOffTime:
            return std::max(number - 60, 30LL);
        default:
            return number;
        }
    }

    long long pageDown(NumberPage page, long long number) const
    {
        switch (page) {
        case NumberPage::Speed:
            return speedUp(number + 10);
        case NumberPage::KeyTiming:
            return std::min(number + 100, 2000LL);
        case NumberPage::ShutOffTime:
            return std::min(number + 60, 600LL);
        default:
            return number;
        }
    }
};

NumberRules rulesFor(NumberPage page)
{
    switch (page) {
    case NumberPage::Speed:
        return { 10, true };
    case NumberPage::Rotation:
        return { 9, false };
    case NumberPage::FontSize:
        return { 8, false };
    case NumberPage::KeyTiming:
        return { 10, true };
    case NumberPage::ShutOffTime:
        return { 10, true };
    }
    return { 10, false };
}

// Every result of a step lies in the page's range or, for a number read from the file and
// stepped the other way, between it and the range; it always fits an int.
int toInt(long long number)
{
    return static_cast<int>(std::min<long long>(std::max<long long>(number, INT_MIN), INT_MAX));
}

}

void editNumber(SettingsEditor& editor, const std::string& name, std::string& value, NumberPage page)
{
    Display& display = editor.display;
    const NumberRules rules = rulesFor(page);

    // Read as the settings loader reads it, and shown as read, even outside the page's range; the
    // first step brings it under the rules.
    int number = readDecimal(value);
    std::string numberText;

    auto drawNumber = [&] {
        const int W = display.logicalWidth;
        const int H = display.logicalHeight;
        const int Hm = display.menuLineHeight;
        TTF_Font* font = display.menuFont;
        numberText = std::to_string(number);
        const int tw = display.textWidth(numberText, font);
        display.fillRoundRect(W / 2 - 5 - tw / 2, H / 2 - Hm / 2, tw + 10, 2 * Hm, 4, display.MenuHiBG);
        display.drawText(W / 2 - tw / 2, H / 2, numberText, font);
    };
    auto step = [&](Input& input) {
        bool moved = false;
        if (input.triggered(Action::LineUp)) {
            number = toInt(rules.lineUp(page, number));
            moved = true;
        }
        if (rules.hasPaging && input.triggered(Action::PageUp)) {
            number = toInt(rules.pageUp(page, number));
            moved = true;
        }
        if (input.triggered(Action::LineDown)) {
            number = toInt(rules.lineDown(page, number));
            moved = true;
        }
        if (rules.hasPaging && input.triggered(Action::PageDown)) {
            number = toInt(rules.pageDown(page, number));
            moved = true;
        }
        return moved;
    };
    const std::vector<std::string> help = {
        actionKey(display, Action::LineUp) + "/" + actionKey(display, Action::LineDown) + " = "
            + display.labels[static_cast<size_t>(rules.helpLabel)],
        acceptAbandonLine(display),
    };
    // Accepting stores the number as last drawn, in plain decimal; abandoning leaves the value.
    if (runPage(display, name, help, drawNumber, step) == PageEnd::Accept)
        value = numberText;
}
