#include "reading/PercentChooser.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "input/Input.h"
#include "reading/PageComposition.h"

#include <algorithm>
#include <string>

namespace {

constexpr int SmallStep = 1;
constexpr int LargeStep = 10;

std::string percentText(int percent) { return std::to_string(percent) + " %"; }

// The box in the middle of the canvas, wide enough for its title and the widest number, "100 %",
// with the title in the first row and the number in the second; and the page's progress bar,
// highlighted from the top for the per cent chosen.
void drawChooser(int percent)
{
    const std::string& title = display.labels[ReadingMenuLabels];
    const int mH = display.menuLineHeight;
    const int widest = std::max({ 0, display.textWidth("  " + title + "  ", display.menuFont),
        display.textWidth("  " + percentText(100) + "  ", display.menuFont) });
    const int x = (display.logicalWidth - widest) / 2;
    const int top = (display.logicalHeight - 3 * mH) / 2;
    display.fillRoundRect(x - 1, top - 1, widest + 2, 3 * mH + 2, 4, display.MainFG);
    display.fillRoundRect(x, top, widest, 3 * mH, 4, display.MainBG);
    display.fillRect(x, top + mH / 2, widest, mH, display.StatBarBG);
    display.drawText(x + (widest - display.textWidth(title, display.menuFont)) / 2, top + mH / 2, title,
        display.menuFont);
    const std::string number = percentText(percent);
    display.drawText(x + (widest - display.textWidth(number, display.menuFont)) / 2, top + mH + mH / 2, number,
        display.menuFont);

    const PageLayout layout = readingLayout();
    const int barX = layout.bar == BarSide::Left ? 0 : layout.canvasWidth - 2;
    display.fillRect(barX, 0, 2, layout.canvasHeight, display.StatBarBG);
    display.fillRect(barX, 0, 2, layout.canvasHeight * percent / 100, display.MenuHiBG);
    display.present();
}

}

std::optional<int> PercentChooser::run(int percent)
{
    percent = std::clamp(percent, 0, 100);
    drawChooser(percent);
    for (;;) {
        input.poll();
        int step = 0;
        if (input.triggered(Action::Left))
            step = -SmallStep;
        else if (input.triggered(Action::Right))
            step = SmallStep;
        else if (input.triggered(Action::PageUp))
            step = -LargeStep;
        else if (input.triggered(Action::PageDown))
            step = LargeStep;
        else if (input.triggered(Action::Select))
            return percent;
        else if (input.triggered(Action::Exit))
            return std::nullopt;
        else
            continue;
        percent = std::clamp(percent + step, 0, 100);
        drawChooser(percent);
    }
}
