// The pop-up menu over whatever the canvas holds: "Select Doc", "Configure" and "Quit". While it is
// open it also answers the player and volume buttons.

#include "shell/MainMenu.h"

#include "shell/Globals.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

constexpr int ItemCount = 3;

// The menu's box, measured once per run from the current labels, font and logical size.
struct MenuGeometry {
    std::array<std::string, ItemCount> items;
    uint16_t maxW = 0;
    int16_t x = 0;
    int top = 0;
    int rowHeight = 0;

    int itemY(int k) const { return top + k * rowHeight + rowHeight / 2; }
};

// Each item is its label with two spaces on either side; the box is as wide as the widest item.
MenuGeometry measureMenu()
{
    MenuGeometry g;
    int widest = 0;
    for (int k = 0; k < ItemCount; ++k) {
        g.items[static_cast<size_t>(k)] = "  " + display.labels[static_cast<size_t>(k)] + "  ";
        widest = std::max(widest, display.textWidth(g.items[static_cast<size_t>(k)], display.menuFont));
    }
    g.rowHeight = display.menuLineHeight;
    g.maxW = static_cast<uint16_t>(widest);
    g.x = static_cast<int16_t>((display.logicalWidth - g.maxW) / 2);
    g.top = (display.logicalHeight - 4 * g.rowHeight) / 2;
    return g;
}

void drawMenu(const MenuGeometry& g, int selected)
{
    const int mH = g.rowHeight;
    display.fillRoundRect(g.x - 1, g.top - 1, g.maxW + 2, 4 * mH + 2, 4, display.MainFG);
    display.fillRoundRect(g.x, g.top, g.maxW, 4 * mH, 4, display.MainBG);
    for (int k = 0; k < ItemCount; ++k) {
        if (k == selected)
            display.fillRect(g.x, g.itemY(k), g.maxW, mH, display.MenuHiBG);
        display.drawText(g.x, g.itemY(k), g.items[static_cast<size_t>(k)], display.menuFont);
    }
    display.present();
}

// Reads lumora.cfg into the editor, lets the user edit it, writes it back and reloads every
// setting from it; the music folder may have changed, so it is scanned again.
void configure()
{
    settingsEditor.readFile();
    settingsEditor.run();
    settingsEditor.writeFile();
    display.loadSettings();
    audioPlayer.scanFolder(display.AudioBase);
}

}

int MainMenu::run()
{
    const MenuGeometry geometry = measureMenu();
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
            audioPlayer.changeVolume(5);
        } else if (input.triggered(Action::VolDown)) {
            audioPlayer.changeVolume(-5);
        } else if (input.triggered(Action::Select)) {
            if (selected == 0)
                return 1;
            if (selected == 1) {
                configure();
                return 0;
            }
            return -1;
        } else if (input.triggered(Action::Exit)) {
            return 0;
        } else {
            continue;
        }
        drawMenu(geometry, selected);
    }
}
