#include "shell/DocumentSelection.h"

#include "browser/FileBrowser.h"
#include "shell/Globals.h"
#include "shell/MainMenu.h"

#include <string>

// The browser on DocBase, offering documents and archives. The menu key opens the main menu;
// "Quit" there ends the selection, anything else comes back to the browser at DocBase.
int selectDocument()
{
    std::string path = display.DocBase;
    FileBrowser browser(display);
    browser.addFilter(".txt");
    browser.addFilter(".zip");
    int menuResult = 999;
    for (;;) {
        const int result = browser.browseFiles(path);
        if (result == 1) {
            display.CurrentFile = path;
            // The device may lose power at any moment: the choice goes to storage at once (the
            // settings store flushes lumora.cfg and its folder).
            display.storeSetting("CurrentFile", path);
            return 1;
        }
        if (result == 0)
            return 0;
        menuResult = MainMenu::run();
        if (menuResult == -1)
            return 0;
    }
}
