/*
 * Lets the user edit one colour setting as three decimal components, with the six-digit hex form
 * and a filled sample beneath. The setting's text is unquoted and parsed into an array that two
 * lambdas share: one draws it and rebuilds the hex text, the other applies key presses to it. Both
 * are handed to runPage, whose result decides which text goes back, quoted, into the caller's
 * value.
 */
#include "display/Display.h"
#include "editor/SettingsEditor.h"
#include "input/Input.h"
#include "settings/ValueReaders.h"

#include <algorithm>
#include <cstdio>

using namespace editor_pages;

namespace {

std::string hexOf(const int components[3])
{
    // Six digits and the closing zero need seven bytes. The masks below hold each component to two
    // digits, so 255, 128, 0 gives FF8000.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", components[0] & 0xFF, components[1] & 0xFF, components[2] & 0xFF);
    return text;
}

}

void editColour(SettingsEditor& editor, const std::string& name, std::string& value)
{
    Display& display = editor.display;

    // The colour as the settings loader reads it.
    value = withoutQuotes(value);
    const Colour read = readColour(value);
    int components[3] = { read.red, read.green, read.blue };
    int current = 0;
    // Filled only by drawColour, so the page must be drawn before an accepted result is stored.
    std::string hexText;

    auto drawColour = [&] {
        const int W = display.logicalWidth;
        const int H = display.logicalHeight;
        const int Hm = display.menuLineHeight;
        TTF_Font* font = display.menuFont;
        for (int c = 1; c <= 3; ++c) {
            const std::string number = std::to_string(components[c - 1]);
            if (c - 1 == current) {
                const int tw = display.textWidth(number, font);
                // The number starts at the column rather than being centred on it, so the box
                // leaves 5 + tw / 2 on both sides: with tw 20 it runs from 15 left of the column
                // to 35 right, around text spanning 0 to 20.
                display.fillRoundRect(c * (W / 4) - 5 - tw / 2, H / 3 - Hm / 2, 2 * (tw + 5), 2 * Hm, 4,
                    display.MenuHiBG);
            }
            display.drawText(c * (W / 4), H / 3, number, font);
        }
        hexText = hexOf(components);
        display.drawText(W / 2 - display.textWidth(hexText, font) / 2, H / 2, hexText, font);
        display.fillRoundRect(W / 2 - 20, H / 2 + 31, 40, 20, 2, Colour { components[0], components[1], components[2] });
    };
    auto change = [&](Input& input) {
        bool moved = false;
        // Bound before Left and Right are handled, so a step in the same call changes the
        // component selected on entry.
        int& component = components[current];
        if (input.triggered(Action::LineUp)) {
            component = std::max(component - 1, 0);
            moved = true;
        }
        if (input.triggered(Action::LineDown)) {
            // Steps stop at the limits instead of wrapping: 250 plus 10 becomes 255.
            component = std::min(component + 1, 255);
            moved = true;
        }
        if (input.triggered(Action::PageUp)) {
            component = std::max(component - 10, 0);
            moved = true;
        }
        if (input.triggered(Action::PageDown)) {
            component = std::min(component + 10, 255);
            moved = true;
        }
        if (input.triggered(Action::Left)) {
            current = std::max(current - 1, 0);
            moved = true;
        }
        if (input.triggered(Action::Right)) {
            current = std::min(current + 1, 2);
            moved = true;
        }
        return moved;
    };
    const std::vector<std::string> help = {
        actionKey(display, Action::Left) + "/" + actionKey(display, Action::Right) + " = " + display.labels[5],
        actionKey(display, Action::LineUp) + "/" + actionKey(display, Action::LineDown) + " = " + display.labels[6],
        acceptAbandonLine(display),
    };
    // Accepting stores the colour as last drawn: a change made in the same poll is not taken.
    // Abandoning puts the digits back between quotes, as they were.
    if (runPage(display, name, help, drawColour, change) == PageEnd::Accept)
        value = quoted(hexText);
    else
        value = quoted(value);
}
