#include "display/Display.h"
#include "input/Input.h"

// Placeholder until the configuration reader lands: defaults only.
void Display::loadSettings()
{
    resetSettings();
    if (background)
        SDL_FreeSurface(background);
    background = nullptr;
    refreshResources();
}

void Display::storeSetting(const std::string&, const std::string&) { }
