#pragma once

#include <string>
#include <vector>

// A pop-up menu drawn over whatever the canvas holds: a framed box in the middle of the screen with
// an optional title row on the status bar colour and one row per item, the highlighted one on the
// highlight colour, half a row free above the first row and below the last. Up and down move the
// highlight round the items; while it is open it also answers the player and volume buttons, so
// music can be changed from any menu. The main menu and the reading menu are such menus.
//
// A menu with more items than the screen has rows for shows as many as fit, the window following
// the highlight, and its page buttons move the highlight by a window less one item (not round).
class PopupMenu {
public:
    // What the menu shows: the title (none when empty) and the items' labels.
    PopupMenu(std::string title, const std::vector<std::string>& labels);

    // Shows the menu, the given item highlighted first, until an item is chosen with Select (its
    // index) or the menu is left with Exit (Closed).
    static constexpr int Closed = -1;
    int run(int selected = 0);

    // Draws the box of such a menu: its outline and body, rows high, and, when the title text is
    // not empty, the title row at the top on the status bar colour with the text centred in it.
    static void drawBox(int x, int top, int width, int rows, const std::string& titleText);

private:
    void draw(int selected);
    int rows() const;
    int itemY(int k) const;

    std::string m_title;
    std::vector<std::string> m_items;
    int m_width = 0;
    int m_x = 0;
    int m_top = 0;
    int m_rowHeight = 0;
    // How many items the box shows, and the first of them.
    int m_shown = 0;
    int m_first = 0;
};
