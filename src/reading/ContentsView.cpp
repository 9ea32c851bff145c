#include "reading/ContentsView.h"

#include "audio/AudioPlayer.h"
#include "core/Globals.h"
#include "display/Display.h"
#include "display/ScrollingList.h"
#include "input/Input.h"
#include "reading/ChapterFinder.h"
#include "reading/PageComposition.h"

#include <algorithm>
#include <string>

namespace {

// How far the volume buttons turn the volume.
constexpr int VolumeStep = 5;

// The chapter that holds the page top: the last whose heading lies at or before it, or the next
// one when its heading, inside a paragraph, stands on the page's first row.
int chapterOfPage(const std::vector<Chapter>& chapters, const TextPos& top)
{
    int current = chapterHolding(chapters, document.lines, top);
    const size_t next = static_cast<size_t>(current + 1);
    if (current >= 0 && next < chapters.size() && chapters[next].place.offset > 0) {
        const TextPos row = rowHoldingPlace(chapters[next].place);
        if (row.line < top.line || (row.line == top.line && row.offset <= top.offset))
            ++current;
    }
    return current;
}

// One showing of the list.
class ContentsScreen {
public:
    explicit ContentsScreen(const std::vector<Chapter>& chapters)
        : m_chapters(chapters)
        , m_list(static_cast<int>(chapters.size()))
    {
        m_list.setLastRow(lastRow());
    }

    std::optional<TextPos> run(const TextPos& pageTop);

private:
    // The rows below the title bar and the frame that fit the logical height, as the browser has
    // them: rows 0 .. lastRow, at least one.
    static int lastRow()
    {
        const int rowHeight = display.menuLineHeight;
        if (rowHeight <= 0)
            return 0;
        return std::max((display.logicalHeight - 52) / rowHeight, 0);
    }

    void draw() const;

    const std::vector<Chapter>& m_chapters;
    ScrollingList m_list;
};

void ContentsScreen::draw() const
{
    Display& d = display;
    const int W = d.logicalWidth;
    const int H = d.logicalHeight;
    const int Hm = d.menuLineHeight;
    d.clear();
    d.fillRoundRect(2, 2, W - 6, Hm, 3, d.StatBarBG);
    d.drawTextClipped(4, 2, W - 6, Hm, d.labels[ReadingMenuLabels + 1], d.menuFont);
    d.fillRoundRect(2, Hm + 8, W - 6, H - 32, 4, d.MainFG);
    d.fillRoundRect(3, Hm + 9, W - 8, H - 34, 4, d.MainBG);
    if (m_chapters.empty()) {
        d.drawTextClipped(6, Hm + 10, W - 12, Hm, d.labels[NoChaptersLabel], d.menuFont);
    } else {
        d.fillRect(4, (m_list.highlightRow() + 1) * Hm + 10, W - 10, Hm, d.MenuHiBG);
        for (int row = 0; row <= m_list.lastRow(); ++row) {
            const int index = m_list.entryOnRow(row);
            if (index >= m_list.count())
                break;
            d.drawTextClipped(6, row * Hm + Hm + 10, W - 12, Hm, m_chapters[static_cast<size_t>(index)].title,
                d.menuFont);
        }
    }
    d.present();
}

std::optional<TextPos> ContentsScreen::run(const TextPos& pageTop)
{
    const int current = chapterOfPage(m_chapters, pageTop);
    if (current > 0)
        m_list.showOnLastRow(current);
    bool redraw = true;
    for (;;) {
        if (redraw)
            draw();
        input.poll();
        redraw = true;
        using L = ScrollingList;
        if (m_list.follow(input,
                { { Action::LineUp, &L::lineUp }, { Action::LineDown, &L::lineDown }, { Action::PageUp, &L::pageUp },
                    { Action::PageDown, &L::pageDown }, { Action::GoStart, &L::toStart },
                    { Action::GoEnd, &L::toEnd } },
                L::Asking::UntilOneFires)) {
            continue;
        } else if (input.triggered(Action::Select)) {
            if (m_chapters.empty())
                return std::nullopt;
            return rowHoldingPlace(m_chapters[static_cast<size_t>(m_list.highlighted())].place);
        } else if (input.triggered(Action::Exit)) {
            return std::nullopt;
        } else if (input.triggered(Action::Player)) {
            audioPlayer.showPlayer();
        } else if (input.triggered(Action::VolUp)) {
            audioPlayer.changeVolume(VolumeStep);
            redraw = false;
        } else if (input.triggered(Action::VolDown)) {
            audioPlayer.changeVolume(-VolumeStep);
            redraw = false;
        } else {
            redraw = false;
        }
    }
}

}

std::optional<TextPos> ContentsView::run(const std::vector<Chapter>& chapters, const TextPos& pageTop)
{
    ContentsScreen screen(chapters);
    return screen.run(pageTop);
}
