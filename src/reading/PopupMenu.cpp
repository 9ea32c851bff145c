#include "reading/PopupMenu.h"

#include "audio/AudioPlayer.h"
#include "core/Globals.h"
#include "display/Display.h"
#include "input/Input.h"

#include <algorithm>

namespace {

// How far the volume buttons turn the volume.
constexpr int VolumeStep = 5;

}

// The box is measured once, from the labels, the menu font and the logical size: every row is its
// text with two spaces on either side, and the box is as wide as the widest of them.
PopupMenu::PopupMenu(std::string title, const std::vector<std::string>& labels)
    : m_title(title.empty() ? std::string() : "  " + title + "  ")
{
    int widest = m_title.empty() ? 0 : std::max(0, display.textWidth(m_title, display.menuFont));
    for (const std::string& label : labels) {
        m_items.push_back("  " + label + "  ");
        widest = std::max(widest, display.textWidth(m_items.back(), display.menuFont));
    }
    m_rowHeight = display.menuLineHeight;
    const int fit = std::max(1, display.logicalHeight / std::max(1, m_rowHeight) - (m_title.empty() ? 0 : 1) - 1);
    m_shown = std::min(static_cast<int>(m_items.size()), fit);
    m_width = static_cast<uint16_t>(std::min(widest, display.logicalWidth - 2));
    m_x = static_cast<int16_t>((display.logicalWidth - m_width) / 2);
    m_top = (display.logicalHeight - rows() * m_rowHeight) / 2;
}

// The title and the items shown, and one row more for the half rows above and below them.
int PopupMenu::rows() const { return m_shown + (m_title.empty() ? 0 : 1) + 1; }

int PopupMenu::itemY(int k) const { return m_top + (k + (m_title.empty() ? 0 : 1)) * m_rowHeight + m_rowHeight / 2; }

void PopupMenu::drawBox(int x, int top, int width, int rows, const std::string& titleText)
{
    const int mH = display.menuLineHeight;
    display.fillRoundRect(x - 1, top - 1, width + 2, rows * mH + 2, 4, display.MainFG);
    display.fillRoundRect(x, top, width, rows * mH, 4, display.MainBG);
    if (!titleText.empty()) {
        const int titleY = top + mH / 2;
        display.fillRect(x, titleY, width, mH, display.StatBarBG);
        display.drawText(x + (width - display.textWidth(titleText, display.menuFont)) / 2, titleY, titleText,
            display.menuFont);
    }
}

void PopupMenu::draw(int selected)
{
    // The window moves only as far as it must to show the highlighted item.
    if (selected < m_first)
        m_first = selected;
    else if (selected >= m_first + m_shown)
        m_first = selected - m_shown + 1;
    const int mH = m_rowHeight;
    drawBox(m_x, m_top, m_width, rows(), m_title);
    for (int row = 0; row < m_shown; ++row) {
        const int k = m_first + row;
        if (k == selected)
            display.fillRect(m_x, itemY(row), m_width, mH, display.MenuHiBG);
        display.drawText(m_x, itemY(row), m_items[static_cast<size_t>(k)], display.menuFont);
    }
    display.present();
}

int PopupMenu::run(int selected)
{
    const int count = static_cast<int>(m_items.size());
    const bool scrolls = count > m_shown;
    selected = std::clamp(selected, 0, std::max(0, count - 1));
    draw(selected);
    for (;;) {
        input.poll();
        if (input.triggered(Action::LineUp)) {
            selected = (selected + count - 1) % count;
        } else if (input.triggered(Action::LineDown)) {
            selected = (selected + 1) % count;
        } else if (scrolls && input.triggered(Action::PageUp)) {
            selected = std::max(0, selected - (m_shown - 1));
        } else if (scrolls && input.triggered(Action::PageDown)) {
            selected = std::min(count - 1, selected + (m_shown - 1));
        } else if (input.triggered(Action::Player)) {
            audioPlayer.showPlayer();
        } else if (input.triggered(Action::VolUp)) {
            audioPlayer.changeVolume(VolumeStep);
        } else if (input.triggered(Action::VolDown)) {
            audioPlayer.changeVolume(-VolumeStep);
        } else if (input.triggered(Action::Select)) {
            return selected;
        } else if (input.triggered(Action::Exit)) {
            return Closed;
        } else {
            continue;
        }
        draw(selected);
    }
}
