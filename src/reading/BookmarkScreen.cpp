#include "reading/BookmarkScreen.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "display/ScrollingList.h"
#include "input/Input.h"
#include "reading/BookmarkFile.h"
#include "reading/PageComposition.h"
#include "reading/PopupMenu.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int BookmarksLabel = ReadingMenuLabels + 2;
constexpr int NoLabel = 14;
constexpr int YesLabel = 15;

// The rows below the title bar and the frame, as the browser's: rows 0 .. lastRow, at least one.
int listLastRow()
{
    const int rowHeight = display.menuLineHeight;
    if (rowHeight <= 0)
        return 0;
    return std::max((display.logicalHeight - 52) / rowHeight, 0);
}

// The text of a row: where the bookmark lies in the book, then its name.
std::string rowText(const Bookmark& bookmark)
{
    return std::to_string(percentShown(bookmark.top)) + " %  " + bookmark.name;
}

void draw(const BookmarkList& bookmarks, ScrollingList& list)
{
    list.setLastRow(listLastRow());
    Display& d = display;
    const int W = d.logicalWidth;
    const int H = d.logicalHeight;
    const int Hm = d.menuLineHeight;
    d.clear();
    d.fillRoundRect(2, 2, W - 6, Hm, 3, d.StatBarBG);
    d.drawTextClipped(4, 2, W - 6, Hm, d.labels[BookmarksLabel], d.menuFont);
    d.fillRoundRect(2, Hm + 8, W - 6, H - 32, 4, d.MainFG);
    d.fillRoundRect(3, Hm + 9, W - 8, H - 34, 4, d.MainBG);
    if (bookmarks.empty()) {
        d.drawTextClipped(6, Hm + 10, W - 12, Hm, d.labels[NoBookmarksLabel], d.menuFont);
    } else {
        d.fillRect(4, (list.highlightRow() + 1) * Hm + 10, W - 10, Hm, d.MenuHiBG);
        for (int row = 0; row <= list.lastRow(); ++row) {
            const int index = list.entryOnRow(row);
            if (index >= list.count())
                break;
            d.drawTextClipped(6, row * Hm + Hm + 10, W - 12, Hm,
                rowText(bookmarks.entries()[static_cast<size_t>(index)]), d.menuFont);
        }
    }
    d.present();
}

// The question before a bookmark is removed, over the list: true only for "Yes".
bool confirmRemoval()
{
    const std::vector<std::string> answers { display.labels[NoLabel], display.labels[YesLabel] };
    PopupMenu question(display.labels[RemoveBookmarkLabel], answers);
    return question.run() == 1;
}

}

std::optional<TextPos> BookmarkScreen::run(const std::string& documentPath)
{
    std::optional<BookmarkList> loaded = loadBookmarks(documentPath);
    BookmarkList bookmarks = loaded ? *loaded : BookmarkList();
    ScrollingList list(static_cast<int>(bookmarks.size()));
    bool redraw = true;
    for (;;) {
        if (redraw)
            draw(bookmarks, list);
        input.poll();
        redraw = true;
        using L = ScrollingList;
        if (list.follow(input,
                { { Action::LineUp, &L::lineUp }, { Action::LineDown, &L::lineDown }, { Action::PageUp, &L::pageUp },
                    { Action::PageDown, &L::pageDown }, { Action::GoStart, &L::toStart },
                    { Action::GoEnd, &L::toEnd } },
                L::Asking::UntilOneFires))
            continue;
        if (input.triggered(Action::Select)) {
            if (!bookmarks.empty())
                return bookmarks.entries()[static_cast<size_t>(list.highlighted())].top;
            return std::nullopt;
        }
        if (input.triggered(Action::Exit))
            return std::nullopt;
        if (input.triggered(Action::Navigate)) {
            if (bookmarks.empty() || !confirmRemoval())
                continue;
            // The highlight stays on the same row: on the bookmark after the one removed, or on
            // the new last one.
            const int removed = list.highlighted();
            bookmarks.remove(static_cast<size_t>(removed));
            storeBookmarks(documentPath, bookmarks);
            list.reset(static_cast<int>(bookmarks.size()));
            list.setLastRow(listLastRow());
            for (int i = 0; i < std::min(removed, list.count() - 1); ++i)
                list.lineDown();
        } else {
            redraw = false;
        }
    }
}
