// The main menu, a pop-up menu over whatever the canvas holds: "Select Doc", "Configure" and
// "Quit".

#include "shell/MainMenu.h"

#include "reading/PopupMenu.h"
#include "shell/Globals.h"

namespace {

// Reads lumora.cfg into the editor, lets the user edit it, writes it back and reloads every
// setting from it; the music folder may have changed, so it is scanned again.
void configure()
{
    settingsEditor.readFile();
    settingsEditor.run();
    settingsEditor.writeFile();
    display.loadSettings();
    audioPlayer.scanFolder(display.AudioBase);
}

}

int MainMenu::run()
{
    PopupMenu menu("", { display.labels[0], display.labels[1], display.labels[2] });
    switch (menu.run()) {
    case 0:
        return 1;
    case 1:
        configure();
        return 0;
    case 2:
        return -1;
    default:
        return 0;
    }
}
