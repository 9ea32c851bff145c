#include "reading/ReadingMenu.h"

#include "audio/AudioPlayer.h"
#include "core/Globals.h"
#include "display/Display.h"
#include "input/Input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

constexpr int VolumeStep = 5;

// An entry of the menu: what choosing it means and its label, counted from ReadingMenuLabels.
struct Item {
    ReadingMenuChoice choice;
    int label;
};

// The entries shown, in order. The contents, the bookmarks and the choice of encoding have their
// labels (ReadingMenuLabels + 1 to + 4) but no entry while the reading view cannot do them yet:
// an entry that does nothing would only puzzle a reader.
constexpr Item Items[] = { { ReadingMenuChoice::GoTo, 0 } };
constexpr int ItemCount = static_cast<int>(sizeof Items / sizeof Items[0]);

// The menu's box, measured once per run from the labels, the font and the logical size as the main
// menu measures its own: every item is its label with two spaces on either side, the box is as
// wide as the widest of them and the title, and half a row is left free above the title and
// below the last item.
struct MenuGeometry {
    std::string title;
    std::array<std::string, ItemCount> items;
    uint16_t maxW = 0;
    int16_t x = 0;
    int top = 0;
    int rowHeight = 0;

    int rows() const { return ItemCount + 2; }
    int titleY() const { return top + rowHeight / 2; }
    int itemY(int k) const { return top + (k + 1) * rowHeight + rowHeight / 2; }
};

MenuGeometry measureMenu(int percent)
{
    MenuGeometry g;
    g.title = "  " + std::to_string(percent) + " %  ";
    int widest = std::max(0, display.textWidth(g.title, display.menuFont));
    for (int k = 0; k < ItemCount; ++k) {
        std::string& item = g.items[static_cast<size_t>(k)];
        item = "  " + display.labels[static_cast<size_t>(ReadingMenuLabels + Items[k].label)] + "  ";
        widest = std::max(widest, display.textWidth(item, display.menuFont));
    }
    g.rowHeight = display.menuLineHeight;
    g.maxW = static_cast<uint16_t>(widest);
    g.x = static_cast<int16_t>((display.logicalWidth - g.maxW) / 2);
    g.top = (display.logicalHeight - g.rows() * g.rowHeight) / 2;
    return g;
}

// The outline and body as the main menu draws them, the title centred on the status bar colour,
// and the items with the highlighted one on the highlight colour.
void drawMenu(const MenuGeometry& g, int selected)
{
    const int mH = g.rowHeight;
    display.fillRoundRect(g.x - 1, g.top - 1, g.maxW + 2, g.rows() * mH + 2, 4, display.MainFG);
    display.fillRoundRect(g.x, g.top, g.maxW, g.rows() * mH, 4, display.MainBG);
    display.fillRect(g.x, g.titleY(), g.maxW, mH, display.StatBarBG);
    display.drawText(g.x + (g.maxW - display.textWidth(g.title, display.menuFont)) / 2, g.titleY(), g.title,
        display.menuFont);
    for (int k = 0; k < ItemCount; ++k) {
        if (k == selected)
            display.fillRect(g.x, g.itemY(k), g.maxW, mH, display.MenuHiBG);
        display.drawText(g.x, g.itemY(k), g.items[static_cast<size_t>(k)], display.menuFont);
    }
    display.present();
}

}

ReadingMenuChoice ReadingMenu::run(int percent)
{
    const MenuGeometry geometry = measureMenu(percent);
    int selected = 0;
    drawMenu(geometry, selected);
    for (;;) {
        input.poll();
        if (input.triggered(Action::LineUp)) {
            selected = (selected + ItemCount - 1) % ItemCount;
        } else if (input.triggered(Action::LineDown)) {
            selected = (selected + 1) % ItemCount;
        } else if (input.triggered(Action::Player)) {
            audioPlayer.showPlayer();
        } else if (input.triggered(Action::VolUp)) {
            audioPlayer.changeVolume(VolumeStep);
        } else if (input.triggered(Action::VolDown)) {
            audioPlayer.changeVolume(-VolumeStep);
        } else if (input.triggered(Action::Select)) {
            return Items[selected].choice;
        } else if (input.triggered(Action::Exit)) {
            return ReadingMenuChoice::Close;
        } else {
            continue;
        }
        drawMenu(geometry, selected);
    }
}
