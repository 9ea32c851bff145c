// Lumora: a full-screen plain-text reader for a small handheld.

#include "shell/DocumentSelection.h"
#include "shell/Globals.h"

#include <SDL/SDL.h>

namespace {

// SIGTERM, SIGHUP and SIGINT are caught before the global objects are built: setting up the screen
// takes seconds on a handheld, and a power-off or a launcher's stop in that time must end the
// program as "Quit" does, with status 0 and the settings kept, not by the signal. The first poll
// takes the request. (Built before every object of default priority, in any file.)
struct EarlyQuitSignals {
    EarlyQuitSignals() { Input::catchQuitSignals(); }
};
__attribute__((init_priority(101))) EarlyQuitSignals earlyQuitSignals;

}

int main(int, char**)
{
    // The font library and the media layer are shut down after the global objects are gone
    // (see Globals.cpp), so nothing needs registering here. SIGTERM, SIGHUP and SIGINT end the
    // program as "Quit" does, once the screen shown has finished what it was doing. They are
    // caught again here with the program's own flags, as the media layer may have set its own
    // handler over ours while it started.
    Input::catchQuitSignals();
    display.loadSettings();
    SDL_ShowCursor(0);
    input.openJoystick();
    audioPlayer.scanFolder(display.AudioBase);
    runMainLoop();
    return 0;
}
