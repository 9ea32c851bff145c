#include "shell/Globals.h"

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

namespace {

// Shuts the font library and then the media layer down at process exit. It is built before the
// five globals and therefore destroyed after all of them, so that fonts, pictures, music and the
// joystick are released while their libraries are still running.
struct LibraryShutdown {
    ~LibraryShutdown()
    {
        TTF_Quit();
        SDL_Quit();
    }
};

}

// Definition order is construction order within this file.
static LibraryShutdown libraryShutdown;
Input input;
Display display(input);
AudioPlayer audioPlayer(display);
SettingsEditor settingsEditor(display);
Document document;
