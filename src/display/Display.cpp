#include "display/Display.h"

#include <cstdio>
#include <cstdlib>

Display::Display(Input& inputObject)
    : input(inputObject)
{
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        exit(1);
    }
    TTF_Init();
    screen = SDL_SetVideoMode(320, 240, 16, 0);
    if (!screen) {
        fprintf(stderr, "Couldn't set 320x240x16 video mode: %s\n", SDL_GetError());
        exit(2);
    }
    canvas = nullptr;
    background = nullptr;
    mainFont = nullptr;
    menuFont = nullptr;
}

// The font library and the media layer themselves are shut down once, after every global object
// is gone (see Globals.cpp); the display only releases what it owns.
Display::~Display()
{
    if (mainFont)
        TTF_CloseFont(mainFont);
    mainFont = nullptr;
    if (menuFont)
        TTF_CloseFont(menuFont);
    menuFont = nullptr;
    if (background)
        SDL_FreeSurface(background);
    background = nullptr;
    if (canvas)
        SDL_FreeSurface(canvas);
    canvas = nullptr;
    // The video surface belongs to the media layer, which frees it when it shuts down.
    screen = nullptr;
}

static const char* const FallbackFonts[] = {
    "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
};

static TTF_Font* tryOpenFont(const std::string& file, int size)
{
    if (file.empty() || size < 1)
        return nullptr;
    TTF_Font* font = TTF_OpenFont(file.c_str(), size);
    if (font && TTF_FontHeight(font) < 1) {
        TTF_CloseFont(font);
        font = nullptr;
    }
    return font;
}

// A font that cannot be opened must not leave the reader without text: the user still needs the
// menus to reach the settings editor and fix it. So the other configured font is tried, then the
// system's own fonts, and the failure is told on the error stream.
TTF_Font* Display::openFontWithFallback(const std::string& file, int size, int bold, const char* role)
{
    TTF_Font* font = tryOpenFont(file, size);
    if (!font) {
        fprintf(stderr, "Couldn't open %s font %s at size %d: %s\n", role, file.c_str(), size, TTF_GetError());
        int usableSize = size < 1 ? 1 : size;
        const std::string& other = (file == MainFont) ? MenuFont : MainFont;
        std::string chosen;
        if ((font = tryOpenFont(other, usableSize)))
            chosen = other;
        for (const char* candidate : FallbackFonts) {
            if (font)
                break;
            if ((font = tryOpenFont(candidate, usableSize)))
                chosen = candidate;
        }
        if (font)
            fprintf(stderr, "Using %s for the %s font instead\n", chosen.c_str(), role);
    }
    if (font && bold == 1)
        TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    return font;
}

void Display::refreshResources()
{
    if (Rotate == 90 || Rotate == 270) {
        logicalWidth = 240;
        logicalHeight = 320;
    } else {
        if (Rotate != 0 && Rotate != 180)
            Rotate = 0;
        logicalWidth = 320;
        logicalHeight = 240;
    }

    if (canvas)
        SDL_FreeSurface(canvas);
    canvas = SDL_CreateRGBSurface(SDL_SWSURFACE, logicalWidth, logicalHeight, 32, 0, 0, 0, 0);

    if (mainFont)
        TTF_CloseFont(mainFont);
    mainFont = openFontWithFallback(MainFont, MainFontSize, MainFontBold, "reading");
    mainLineHeight = mainFont ? TTF_FontHeight(mainFont) : 0;
    if (mainLineHeight < 1)
        mainLineHeight = 1;

    if (menuFont)
        TTF_CloseFont(menuFont);
    menuFont = openFontWithFallback(MenuFont, MenuFontSize, MenuFontBold, "menu");
    menuLineHeight = menuFont ? TTF_FontHeight(menuFont) : 0;
    if (menuLineHeight < 1)
        menuLineHeight = 1;

    linesPerPage = logicalHeight / mainLineHeight;
    ++layoutGeneration;
}
