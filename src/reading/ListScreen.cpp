/*
 * Shows rows of text and polls the buttons in a loop until an entry is picked or the list is left.
 * The texts are kept here, while the scrolling list keeps the highlight and the visible window, so
 * both must hold the same number of entries. Drawing asks it which entry stands on each row, and
 * the movement keys change it before the next drawing.
 */
#include "reading/ListScreen.h"

#include "audio/AudioPlayer.h"
#include "core/Globals.h"
#include "display/Display.h"
#include "input/Input.h"

#include <algorithm>

namespace {

// How far the volume buttons turn the volume.
constexpr int VolumeStep = 5;

// The rows below the title bar and the frame that fit the logical height, as the browser has
// them: rows 0 .. lastRow, at least one.
int listLastRow()
{
    const int rowHeight = display.menuLineHeight;
    if (rowHeight <= 0)
        return 0;
    // A height of 480 with rows of 20 gives (480 - 52) / 20 = 21, so rows 0 to 21 fit.
    return std::max((display.logicalHeight - 52) / rowHeight, 0);
}

}

// The count comes from m_rows because the parameter is already moved from; this needs m_rows
// declared before m_list.
ListScreen::ListScreen(std::string title, std::string emptyText, std::vector<std::string> rows)
    : m_title(std::move(title))
    , m_emptyText(std::move(emptyText))
    , m_rows(std::move(rows))
    , m_list(static_cast<int>(m_rows.size()))
{
    m_list.setLastRow(listLastRow());
}

void ListScreen::replaceRows(std::vector<std::string> rows)
{
    const int row = m_list.highlighted();
    m_rows = std::move(rows);
    m_list.reset(static_cast<int>(m_rows.size()));
    m_list.setLastRow(listLastRow());
    // Steps down one entry at a time so that the window scrolls along: from entry 7 with 5 new
    // rows it takes 4 steps, to entry 4. An empty list gives a limit of -1 and no step.
    for (int i = 0; i < std::min(row, m_list.count() - 1); ++i)
        m_list.lineDown();
}

void ListScreen::draw()
{
    Display& d = display;
    const int W = d.logicalWidth;
    const int H = d.logicalHeight;
    const int Hm = d.menuLineHeight;
    d.clear();
    d.fillRoundRect(2, 2, W - 6, Hm, 3, d.StatBarBG);
    d.drawTextClipped(4, 2, W - 6, Hm, m_title, d.menuFont);
    d.fillRoundRect(2, Hm + 8, W - 6, H - 32, 4, d.MainFG);
    d.fillRoundRect(3, Hm + 9, W - 8, H - 34, 4, d.MainBG);
    if (m_rows.empty()) {
        d.drawTextClipped(6, Hm + 10, W - 12, Hm, m_emptyText, d.menuFont);
    } else {
        // Filled before the texts and at the same height as its row's text, so that it lies under
        // it.
        d.fillRect(4, (m_list.highlightRow() + 1) * Hm + 10, W - 10, Hm, d.MenuHiBG);
        for (int row = 0; row <= m_list.lastRow(); ++row) {
            const int index = m_list.entryOnRow(row);
            if (index >= m_list.count())
                break;
            d.drawTextClipped(6, row * Hm + Hm + 10, W - 12, Hm, m_rows[static_cast<size_t>(index)], d.menuFont);
        }
    }
    d.present();
}

ListScreen::Result ListScreen::run(Action extra)
{
    bool redraw = true;
    for (;;) {
        if (redraw)
            draw();
        input.poll();
        // Stays true after a move or the player, whose screen the list must replace.
        redraw = true;
        using L = ScrollingList;
        if (m_list.follow(input,
                { { Action::LineUp, &L::lineUp }, { Action::LineDown, &L::lineDown }, { Action::PageUp, &L::pageUp },
                    { Action::PageDown, &L::pageDown }, { Action::GoStart, &L::toStart },
                    { Action::GoEnd, &L::toEnd } },
                L::Asking::UntilOneFires)) {
            continue;
        } else if (input.triggered(Action::Select)) {
            if (m_rows.empty())
                return { Outcome::Closed, -1 };
            return { Outcome::Chosen, m_list.highlighted() };
        } else if (input.triggered(Action::Exit)) {
            return { Outcome::Closed, -1 };
        } else if (input.triggered(Action::Player)) {
            audioPlayer.showPlayer();
        } else if (input.triggered(Action::VolUp)) {
            audioPlayer.changeVolume(VolumeStep);
            redraw = false;
        } else if (input.triggered(Action::VolDown)) {
            audioPlayer.changeVolume(-VolumeStep);
            redraw = false;
        } else if (extra != NoExtraAction && input.triggered(extra)) {
            // Without entries there is no index to return, so the key is ignored.
            if (m_rows.empty()) {
                redraw = false;
                continue;
            }
            return { Outcome::Asked, m_list.highlighted() };
        } else {
            redraw = false;
        }
    }
}
