#pragma once

#include "reading/Document.h"

#include <optional>
#include <vector>

// The contents of the book read: its chapters (ChapterFinder.h) in a framed list under a title
// bar, drawn and scrolled as the file browser's list is, with the chapter that holds the page top
// highlighted when it opens. The movement keys move the highlight, Select chooses it, and while
// it is open the list also answers the player and volume buttons, as the menus do. A book without
// chapters shows one line that says so.
class ContentsView {
public:
    // Shows the chapters of the global document for the page whose top is given. Returns the top
    // of the page to show for the chapter chosen with Select — the start of the row that holds its
    // heading — or nothing when the list is left with Exit, or Select finds nothing to choose.
    static std::optional<TextPos> run(const std::vector<Chapter>& chapters, const TextPos& pageTop);
};
