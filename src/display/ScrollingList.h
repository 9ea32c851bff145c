#pragma once

#include "input/Buttons.h"

#include <initializer_list>

class Input;

// A list of entries seen through a window of rows, with one highlighted entry: which entry stands
// on the first row, which one is highlighted, and how the movement keys move them. The file
// browser, the settings editor's list and the player view each keep one and draw its rows
// themselves.
//
// Entries are numbered from 0; those before the first shown entry are never shown or
// highlighted (the browser's "."). Rows 0 .. lastRow are visible. The moves keep the highlight
// inside the listing and the window around it; in a list without an entry to show, the
// highlight and the window stay where they are.
class ScrollingList {
public:
    explicit ScrollingList(int count, int firstShown = 0);

    // A new listing of count entries, its window and highlight at the first shown entry.
    void reset(int count);
    void setLastRow(int lastRow) { m_lastRow = lastRow; }

    int count() const { return m_count; }
    int lastRow() const { return m_lastRow; }
    // The entry on the first row, and the entry on any row.
    int top() const { return m_top; }
    int entryOnRow(int row) const { return m_top + row; }
    int highlighted() const { return m_highlighted; }
    int highlightRow() const { return m_highlighted - m_top; }

    // The highlight one entry up or down, not past the first shown or the last entry; the window
    // follows it when it would leave the window.
    void lineUp();
    void lineDown();
    // The window lastRow rows (one less than it shows) up or down, not past the first shown or
    // the last entry; the highlight keeps its row, but never stands below the last entry.
    void pageUp();
    void pageDown();
    // The window and the highlight at the first shown entry.
    void toStart();
    // The highlight on the last entry, with as many entries before it as make the window end one
    // row below it: with more entries than rows the last one stands on the second-last row.
    void toEnd();
    // The highlight lastRow entries down, not past the last entry; when it reaches or passes the
    // last row, the window starts at it.
    void jumpDown();
    // Highlights the entry, the window at the start while the entry stands within the first
    // lastRow + 1 entries and otherwise ending at it, so that it stands on the last row.
    void showOnLastRow(int entry);

    // A movement key of a screen: the action and the move it makes.
    struct Key {
        Action action;
        void (ScrollingList::*move)();
    };
    // How a screen asks for its movement keys after a poll: until the first that fires, or all of
    // them, every one that fires moving the list in turn.
    enum class Asking { UntilOneFires, All };
    // Asks the input for the keys in their order and makes their moves. Says whether any fired,
    // also when the list had nothing to move.
    bool follow(Input& input, std::initializer_list<Key> keys, Asking asking);

private:
    bool movable() const { return m_count > m_firstShown; }

    int m_count;
    const int m_firstShown;
    int m_lastRow = 0;
    int m_top;
    int m_highlighted;
};
