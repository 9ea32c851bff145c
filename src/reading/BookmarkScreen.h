#pragma once

#include "reading/Document.h"

#include <optional>
#include <string>

// The list of the bookmarks of the book being read, drawn as the file browser's list is: the
// title bar ("Bookmarks"), a framed list with one bookmark a row, its per cent of the book and its
// name ("37 %  It was the best of times…"), in book order, the first one highlighted. The
// movement keys move the highlight as in the browser; Select goes to the highlighted bookmark,
// Exit leaves the list. Navigate asks "Remove bookmark?" and removes the highlighted one when the
// answer is "Yes" ("No" and Exit keep it), storing the list at once. A book without bookmarks (or
// whose bookmarks cannot be read) shows "No bookmarks" on the only row.
class BookmarkScreen {
public:
    // Returns the top of the page to go to, or nothing when the list was left with Exit.
    static std::optional<TextPos> run(const std::string& documentPath);
};
