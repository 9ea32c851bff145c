/*
 * Keeps the highlighted entry and the entry on the first row in step while keys move them. The
 * window's height comes from setLastRow, and reset puts both positions back for a new listing.
 * follow calls the member function paired with each action it finds triggered, and the moves so
 * paired check movable before they change anything.
 */
#include "display/ScrollingList.h"

#include "input/Input.h"

#include <algorithm>

ScrollingList::ScrollingList(int count, int firstShown)
    : m_count(count)
    , m_firstShown(firstShown)
    , m_top(firstShown)
    , m_highlighted(firstShown)
{
}

void ScrollingList::reset(int count)
{
    m_count = count;
    m_top = m_firstShown;
    m_highlighted = m_firstShown;
}

void ScrollingList::lineUp()
{
    if (!movable())
        return;
    if (m_highlighted > m_firstShown)
        --m_highlighted;
    m_top = std::min(m_top, m_highlighted);
}

void ScrollingList::lineDown()
{
    if (!movable())
        return;
    m_highlighted = std::min(m_highlighted + 1, m_count - 1);
    if (m_highlighted > m_top + m_lastRow)
        ++m_top;
}

void ScrollingList::pageUp()
{
    if (!movable())
        return;
    const int row = highlightRow();
    // With top 5, row 3, lastRow 9 and first shown entry 1, the top stops at 1 and the highlight
    // lands on 4.
    m_top = std::max(m_top - m_lastRow, m_firstShown);
    m_highlighted = m_top + row;
}

void ScrollingList::pageDown()
{
    if (!movable())
        return;
    const int row = highlightRow();
    m_top = std::min(m_top + m_lastRow, m_count - 1);
    m_highlighted = std::min(m_top + row, m_count - 1);
}

void ScrollingList::toStart()
{
    if (!movable())
        return;
    m_top = m_firstShown;
    m_highlighted = m_firstShown;
}

void ScrollingList::toEnd()
{
    if (!movable())
        return;
    // The movable check keeps the clamp's lower limit from exceeding its upper one. With 30
    // entries and lastRow 9, the top is 21 and entry 29 stands on row 8.
    m_top = std::clamp(m_count - m_lastRow, m_firstShown, m_count - 1);
    m_highlighted = m_count - 1;
}

void ScrollingList::jumpDown()
{
    if (!movable())
        return;
    m_highlighted = std::min(m_highlighted + m_lastRow, m_count - 1);
    if (m_highlighted >= m_top + m_lastRow)
        m_top = m_highlighted;
}

void ScrollingList::showOnLastRow(int entry)
{
    m_highlighted = entry;
    m_top = std::max(m_firstShown, entry - m_lastRow);
}

bool ScrollingList::follow(Input& input, std::initializer_list<Key> keys, Asking asking)
{
    bool fired = false;
    for (const Key& key : keys) {
        if (!input.triggered(key.action))
            continue;
        (this->*key.move)();
        fired = true;
        if (asking == Asking::UntilOneFires)
            break;
    }
    return fired;
}
