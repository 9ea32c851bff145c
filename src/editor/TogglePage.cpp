/*
 * Offers two labelled options side by side and stores the accepted one as "0" or "1". Both lambdas
 * work on the local choice: runPage asks choose after each poll and calls drawOptions again once a
 * move is reported, so value stays untouched until Select.
 */
#include "display/Display.h"
#include "editor/SettingsEditor.h"
#include "input/Input.h"

#include <algorithm>

using namespace editor_pages;

void editToggle(SettingsEditor& editor, const std::string& name, std::string& value)
{
    Display& display = editor.display;

    // The page always opens on the first option, whatever is stored.
    int choice = 0;
    // Only the labels depend on this; the stored text is "0" or "1" either way.
    const bool sides = name == "ScrollBarPos";

    auto drawOptions = [&] {
        const int W = display.logicalWidth;
        const int H = display.logicalHeight;
        const int Hm = display.menuLineHeight;
        TTF_Font* font = display.menuFont;
        const std::string options[2] = { display.labels[sides ? 22 : 14], display.labels[sides ? 23 : 15] };
        for (int option = 0; option < 2; ++option) {
            // Centres lie at one and two thirds of the width: W = 320 gives 106 and 212.
            const int centre = (option + 1) * (W / 3);
            const int tw = display.textWidth(options[option], font);
            // Drawn before the text, which would otherwise be covered.
            if (option == choice)
                display.fillRoundRect(centre - 5 - tw / 2, H / 2 - Hm / 2, tw + 10, 2 * Hm, 4, display.MenuHiBG);
            display.drawText(centre - tw / 2, H / 2, options[option], font);
        }
    };
    auto choose = [&](Input& input) {
        bool moved = false;
        if (input.triggered(Action::Left)) {
            choice = std::max(choice - 1, 0);
            moved = true;
        }
        // Tested after Left, so Right wins if both fire in one poll.
        if (input.triggered(Action::Right)) {
            choice = 1;
            moved = true;
        }
        return moved;
    };
    const std::vector<std::string> help = {
        actionKey(display, Action::Left) + "/" + actionKey(display, Action::Right) + " = " + display.labels[11],
        acceptAbandonLine(display),
    };
    // Accepting stores the current choice; abandoning leaves the value.
    if (runPage(display, name, help, drawOptions, choose) == PageEnd::Accept)
        value = choice == 1 ? "1" : "0";
}
