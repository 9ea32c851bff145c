#pragma once

// The reading view of the document named by CurrentFile. The Menu button calls mainMenu, which
// shows the main menu and returns its result. Returns -1 when the user chose "Quit", otherwise the
// last main-menu result (999 when the menu was not used).
class ReaderView {
public:
    static int run(int (*mainMenu)());
};
