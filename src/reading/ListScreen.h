#pragma once

#include "display/ScrollingList.h"
#include "input/Buttons.h"

#include <string>
#include <vector>

// A list of the reading view's screens (the contents, the bookmarks), drawn and scrolled as the
// file browser's list is: a title bar, a framed list with one entry a row, the highlighted entry
// on the highlight colour. The movement keys move the highlight as in the browser, and while the
// list is open it also answers the player and volume buttons, as the menus do. A list without
// entries shows one row that says so.
class ListScreen {
public:
    ListScreen(std::string title, std::string emptyText, std::vector<std::string> rows);

    // How a showing ended: an entry chosen with Select, the list left with Exit (or Select on an
    // empty list), or the extra action asked for on an entry.
    enum class Outcome { Chosen, Closed, Asked };
    struct Result {
        Outcome outcome;
        int entry;
    };
    // Shows the list until one of those happens. The extra action (none by default) is asked for
    // after the others, and only while the list has entries.
    static constexpr Action NoExtraAction = static_cast<Action>(ActionCount);
    Result run(Action extra = NoExtraAction);

    // Highlights the entry, the window placed as the browser places it for the document read.
    void highlight(int entry) { m_list.showOnLastRow(entry); }
    // New rows, the highlight kept on the same row as far as the list now reaches.
    void replaceRows(std::vector<std::string> rows);

private:
    void draw();

    std::string m_title;
    std::string m_emptyText;
    std::vector<std::string> m_rows;
    ScrollingList m_list;
};
