#pragma once

// What the reader chose in the reading menu.
enum class ReadingMenuChoice { Close, GoTo, Contents, Bookmarks, AddBookmark, Encoding };

// The pop-up menu of the reading view, opened with Navigate: "Go to…", "Contents", "Bookmarks",
// "Add bookmark" and "Encoding…" (the display's labels from ReadingMenuLabels on), under a title
// that tells how far into the book the page shown lies. It is drawn over whatever the canvas holds,
// as the main menu is, and while it is open it also answers the player and volume buttons. Exit
// closes it without a choice.
class ReadingMenu {
public:
    static ReadingMenuChoice run(int percent);
};
