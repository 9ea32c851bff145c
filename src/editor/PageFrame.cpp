// The frame and the loop that the colour, binding, number and two-option pages share, and the
// texts of their help lines.

#include "display/Display.h"
#include "editor/SettingsEditor.h"
#include "input/Input.h"

namespace editor_pages {

namespace {

void drawPageFrame(Display& display, const std::string& title, const std::vector<std::string>& helpLines)
{
    const int W = display.logicalWidth;
    const int H = display.logicalHeight;
    const int Hm = display.menuLineHeight;
    TTF_Font* font = display.menuFont;
    // Two help lines leave a panel of H - 4 Hm, three lines one of H - 5 Hm.
    const int k = static_cast<int>(helpLines.size()) + 2;

    display.clear();
    display.fillRoundRect(2, 2, W - 6, Hm, 3, display.StatBarBG);
    display.drawTextClipped((W - display.textWidth(title, font)) / 2, 2, W - 6, Hm, title, font);
    display.fillRoundRect(2, Hm + 8, W - 6, H - k * Hm, 4, display.MainFG);
    display.fillRoundRect(3, Hm + 9, W - 8, H - 2 - k * Hm, 4, display.MainBG);

    // The last help line sits at the bottom, each earlier one a menu line above the next.
    const int lines = static_cast<int>(helpLines.size());
    for (int i = 0; i < lines; ++i) {
        const std::string& text = helpLines[static_cast<size_t>(i)];
        const int y = H - (lines - i) * Hm;
        display.drawText(W / 2 - display.textWidth(text, font) / 2, y, text, font);
    }
}

}

std::string actionKey(const Display& display, Action action)
{
    return buttonName(display.input.binding(action).pairs[0].first);
}

std::string acceptAbandonLine(const Display& display)
{
    return actionKey(display, Action::Select) + " = " + display.labels[12] + ", " + actionKey(display, Action::Exit) + " = "
        + display.labels[13];
}

std::string withoutQuotes(const std::string& value)
{
    std::string result;
    for (char c : value)
        if (c != '"')
            result += c;
    return result;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

PageEnd runPage(Display& display, const std::string& title, const std::vector<std::string>& helpLines,
    const std::function<void()>& drawContent, const std::function<bool(Input&)>& moves)
{
    Input& input = display.input;
    bool redraw = true;
    for (;;) {
        if (redraw) {
            drawPageFrame(display, title, helpLines);
            drawContent();
            display.present();
            redraw = false;
        }
        input.poll();
        if (moves(input))
            redraw = true;
        const bool abandoned = input.triggered(Action::Exit);
        if (input.triggered(Action::Select))
            return PageEnd::Accept;
        if (abandoned)
            return PageEnd::Abandon;
    }
}

}
