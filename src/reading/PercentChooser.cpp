#include "reading/PercentChooser.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "input/Input.h"
#include "reading/Page.h"
#include "reading/PageComposition.h"
#include "reading/PageDrawing.h"
#include "reading/PopupMenu.h"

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
    PopupMenu::drawBox(x, top, widest, 3, title);
    const std::string number = percentText(percent);
    display.drawText(x + (widest - display.textWidth(number, display.menuFont)) / 2, top + mH + mH / 2, number,
        display.menuFont);

    const PageLayout layout = readingLayout();
    ProgressBar bar;
    bar.x = progressBarX(layout);
    bar.height = layout.canvasHeight;
    bar.highlight = layout.canvasHeight * percent / 100;
    drawProgressBar(bar);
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
