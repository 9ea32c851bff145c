// Lumora: a full-screen plain-text reader for a small handheld.

#include "shell/DocumentSelection.h"
#include "shell/Globals.h"

#include <SDL/SDL.h>

int main(int, char**)
{
    // The font library and the media layer are shut down after the global objects are gone
    // (see Globals.cpp), so nothing needs registering here. SIGTERM, SIGHUP and SIGINT end the
    // program as "Quit" does, once the screen shown has finished what it was doing.
    Input::catchQuitSignals();
    display.loadSettings();
    SDL_ShowCursor(0);
    input.openJoystick();
    audioPlayer.scanFolder(display.AudioBase);
    runMainLoop();
    return 0;
}
