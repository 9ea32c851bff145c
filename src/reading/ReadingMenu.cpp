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

// The entries shown, in order. The contents, the bookmarks and the choice of encoding have their
// labels (ReadingMenuLabels + 1 to + 4) but no entry while the reading view cannot do them yet:
// an entry that does nothing would only puzzle a reader.
constexpr Item Items[] = { { ReadingMenuChoice::GoTo, 0 } };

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
