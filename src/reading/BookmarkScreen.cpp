#include "reading/BookmarkScreen.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "reading/BookmarkFile.h"
#include "reading/ListScreen.h"
#include "reading/PageComposition.h"
#include "reading/PopupMenu.h"

#include <string>
#include <vector>

namespace {

constexpr int BookmarksLabel = ReadingMenuLabels + 2;
constexpr int NoLabel = 14;
constexpr int YesLabel = 15;

// The rows of the list: where each bookmark lies in the book, then its name.
std::vector<std::string> rowTexts(const BookmarkList& bookmarks)
{
    std::vector<std::string> rows;
    for (const Bookmark& bookmark : bookmarks.entries())
        rows.push_back(std::to_string(percentShown(bookmark.top)) + " %  " + bookmark.name);
    return rows;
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
    ListScreen list(display.labels[BookmarksLabel], display.labels[NoBookmarksLabel], rowTexts(bookmarks));
    for (;;) {
        const ListScreen::Result result = list.run(Action::Navigate);
        if (result.outcome == ListScreen::Outcome::Chosen)
            return bookmarks.entries()[static_cast<size_t>(result.entry)].top;
        if (result.outcome == ListScreen::Outcome::Closed)
            return std::nullopt;
        // Navigate asked to remove the highlighted bookmark; the highlight stays on the same row:
        // on the bookmark after the one removed, or on the new last one.
        if (!confirmRemoval())
            continue;
        bookmarks.remove(static_cast<size_t>(result.entry));
        storeBookmarks(documentPath, bookmarks);
        list.replaceRows(rowTexts(bookmarks));
    }
}
