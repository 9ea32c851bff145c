#include "display/Display.h"
#include "editor/SettingsEditor.h"
#include "input/Input.h"
#include "settings/ValueReaders.h"

using namespace editor_pages;

namespace {

// The stored form of the three bindings shown: the text ends at the first binding without a
// first button. A first cell of "no button" stores the code NoButton, which binds the action to
// nothing; an empty value would be read back by the settings loader as code 0 ("J-Up").
std::string storedForm(const std::vector<int>& buttons)
{
    if (buttons[0] == -1)
        return std::to_string(NoButton);
    std::string text = std::to_string(buttons[0]);
    if (buttons[1] != -1)
        text += "+" + std::to_string(buttons[1]);
    for (size_t first = 2; first <= 4; first += 2) {
        if (buttons[first] == -1)
            break;
        text += "," + std::to_string(buttons[first]);
        if (buttons[first + 1] != -1)
            text += "+" + std::to_string(buttons[first + 1]);
    }
    return text;
}

// One step back through the codes; below -1 it wraps to 18. Written so that no code read from a
// file, however far out of range, can overflow.
int previousCode(int code)
{
    return code < 0 ? 18 : code - 1;
}

// One step on; above 18 it wraps to -1.
int nextCode(int code)
{
    return code >= 18 ? -1 : code + 1;
}

}

void editBinding(SettingsEditor& editor, const std::string& name, std::string& value)
{
    Display& display = editor.display;

    // The codes are read as the settings loader reads them, so that the page shows the buttons
    // the program binds; a piece without a second code shows "None" there.
    value = withoutQuotes(value);
    std::vector<int> buttons;
    for (const BindingPiece& piece : readBindingPieces(value)) {
        buttons.push_back(piece.first);
        buttons.push_back(piece.second.value_or(-1));
    }
    // Bindings beyond the third stay in the list but are never shown or written.
    while (buttons.size() < 6)
        buttons.push_back(-1);

    int cell = 0;
    std::string resultText;

    auto drawBindings = [&] {
        const int W = display.logicalWidth;
        const int H = display.logicalHeight;
        const int Hm = display.menuLineHeight;
        TTF_Font* font = display.menuFont;
        const int plusWidth = display.textWidth("+", font);
        for (int b = 0; b < 3; ++b) {
            const int column = (b + 1) * (W / 4);
            for (int row = 0; row < 2; ++row) {
                const int index = 2 * b + row;
                const std::string text = buttonName(buttons[static_cast<size_t>(index)]);
                const int tw = display.textWidth(text, font);
                if (index == cell) {
                    const int boxY = row == 0 ? H / 4 - Hm / 2 : H / 3 + Hm;
                    display.fillRoundRect(column - 5 - tw / 2, boxY, tw + 10, 2 * Hm, 4, display.MenuHiBG);
                }
                const int y = row == 0 ? H / 4 : H / 3 + Hm + Hm / 2;
                display.drawText(column - tw / 2, y, text, font);
            }
            display.drawText(column - plusWidth / 2, H / 3 + 2, "+", font);
        }
        resultText = storedForm(buttons);
        display.drawText(W / 2 - display.textWidth(resultText, font) / 2, 2 * (H / 3), resultText, font);
    };
    auto change = [&](Input& input) {
        bool moved = false;
        int& code = buttons[static_cast<size_t>(cell)];
        if (input.triggered(Action::PageUp)) {
            code = previousCode(code);
            moved = true;
        }
        if (input.triggered(Action::PageDown)) {
            code = nextCode(code);
            moved = true;
        }
        if (input.triggered(Action::Left)) {
            cell -= 2;
            if (cell < 0)
                cell += 6;
            moved = true;
        }
        if (input.triggered(Action::Right)) {
            cell += 2;
            if (cell >= 6)
                cell -= 6;
            moved = true;
        }
        if (input.triggered(Action::LineUp)) {
            cell = (cell % 2 == 1) ? cell - 1 : cell + 1;
            moved = true;
        }
        if (input.triggered(Action::LineDown)) {
            cell = (cell % 2 == 0) ? cell + 1 : cell - 1;
            moved = true;
        }
        return moved;
    };
    const std::vector<std::string> help = {
        actionKey(display, Action::Left) + "/" + actionKey(display, Action::Right) + "/"
            + actionKey(display, Action::LineUp) + "/" + actionKey(display, Action::LineDown) + " = " + display.labels[21],
        actionKey(display, Action::PageUp) + "/" + actionKey(display, Action::PageDown) + " = " + display.labels[7],
        acceptAbandonLine(display),
    };
    // Accepting stores the bindings as last drawn; abandoning puts the value back between quotes.
    if (runPage(display, name, help, drawBindings, change) == PageEnd::Accept)
        value = quoted(resultText);
    else
        value = quoted(value);
}
