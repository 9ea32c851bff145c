#include "reading/ReadingMenu.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "reading/PopupMenu.h"

#include <string>
#include <vector>

namespace {

// An entry of the menu: what choosing it means and its label, counted from ReadingMenuLabels.
struct Item {
    ReadingMenuChoice choice;
    int label;
};

// The entries shown, in order.
constexpr Item Items[] = {
    { ReadingMenuChoice::GoTo, 0 },
    { ReadingMenuChoice::Contents, 1 },
    { ReadingMenuChoice::Bookmarks, 2 },
    { ReadingMenuChoice::AddBookmark, 3 },
    { ReadingMenuChoice::Encoding, 4 },
};

}

ReadingMenuChoice ReadingMenu::run(int percent)
{
    std::vector<std::string> labels;
    for (const Item& item : Items)
        labels.push_back(display.labels[static_cast<size_t>(ReadingMenuLabels + item.label)]);
    PopupMenu menu(std::to_string(percent) + " %", labels);
    const int chosen = menu.run();
    return chosen == PopupMenu::Closed ? ReadingMenuChoice::Close : Items[chosen].choice;
}
