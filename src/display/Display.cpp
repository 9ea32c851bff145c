#include "display/Display.h"

#include "display/FontFile.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

Display::Display(Input& inputObject)
    : input(inputObject)
{
    // The tick count and SDL_Delay work without SDL's timer subsystem, and nothing here uses its
    // timers; its thread would wake every millisecond, which on a battery costs more than all
    // the screens do while they wait.
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        exit(1);
    }
    TTF_Init();
    // The pointer is hidden before the screen exists: the media layer draws its arrow when the
    // mode is set, and on the framebuffer it would show until the first page covers it.
    SDL_ShowCursor(SDL_DISABLE);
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
    closeGlyphFallbacks();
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

// Opens a font file at a size; null when the file cannot be opened, is not a regular file (a pipe
// named like a font would make the open wait for ever), is no font, or the font engine cannot
// use the size.
static TTF_Font* tryOpenFont(const std::string& file, int size)
{
    if (file.empty() || size < 1)
        return nullptr;
    SDL_RWops* source = openFontFile(file);
    if (!source) {
        TTF_SetError("Couldn't open %s", file.c_str());
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFontRW(source, 1, size);
    if (font && TTF_FontHeight(font) < 1) {
        TTF_CloseFont(font);
        font = nullptr;
    }
    return font;
}

// A font that cannot be opened must not leave the reader without text: the user still needs the
// menus to reach the settings editor and fix it. So the other configured font is tried, then the
// system's own fonts, and the failure is told on the error stream. A size that the font engine
// cannot use (below 1, or too large for it) opens no font at all, so every font is then tried
// again at the default size.
TTF_Font* Display::openFontWithFallback(const std::string& file, int size, int defaultSize, int bold,
    const char* role, int& openedSize)
{
    openedSize = size;
    TTF_Font* font = tryOpenFont(file, size);
    if (!font) {
        fprintf(stderr, "Couldn't open %s font %s at size %d: %s\n", role, file.c_str(), size, TTF_GetError());
        std::vector<std::string> candidates { file, (file == MainFont) ? MenuFont : MainFont };
        candidates.insert(candidates.end(), std::begin(FallbackFonts), std::end(FallbackFonts));
        std::string chosen;
        int chosenSize = size;
        const int sizes[] = { size, defaultSize };
        for (size_t round = 0; round < (size == defaultSize ? 1u : 2u); ++round) {
            const int attempt = sizes[round];
            for (const std::string& candidate : candidates) {
                if (font || (attempt == size && candidate == file))
                    continue;
                if ((font = tryOpenFont(candidate, attempt))) {
                    chosen = candidate;
                    chosenSize = attempt;
                }
            }
        }
        if (font)
            fprintf(stderr, "Using %s at size %d for the %s font instead\n", chosen.c_str(), chosenSize, role);
        openedSize = chosenSize;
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

    // Fonts are closed and opened again: what was measured with them is forgotten.
    m_textMeasures.forget();
    closeGlyphFallbacks();
    if (mainFont)
        TTF_CloseFont(mainFont);
    int mainSize = 0;
    mainFont = openFontWithFallback(MainFont, MainFontSize, DefaultMainFontSize, MainFontBold, "reading", mainSize);
    m_mainFallbacks.font = mainFont;
    m_mainFallbacks.file = MainFont;
    m_mainFallbacks.size = mainSize;
    m_mainFallbacks.bold = MainFontBold;
    mainLineHeight = mainFont ? TTF_FontHeight(mainFont) : 0;
    if (mainLineHeight < 1)
        mainLineHeight = 1;

    if (menuFont)
        TTF_CloseFont(menuFont);
    int menuSize = 0;
    menuFont = openFontWithFallback(MenuFont, MenuFontSize, DefaultMenuFontSize, MenuFontBold, "menu", menuSize);
    m_menuFallbacks.font = menuFont;
    m_menuFallbacks.file = MenuFont;
    m_menuFallbacks.size = menuSize;
    m_menuFallbacks.bold = MenuFontBold;
    menuLineHeight = menuFont ? TTF_FontHeight(menuFont) : 0;
    if (menuLineHeight < 1)
        menuLineHeight = 1;

    linesPerPage = logicalHeight / mainLineHeight;
    ++layoutGeneration;
}

const char* const GlyphFallbackFonts[2] = { "DejaVuSans.ttf", "wqy-microhei.ttc" };

void Display::closeGlyphFallbacks()
{
    for (GlyphFallbacks* family : { &m_mainFallbacks, &m_menuFallbacks }) {
        for (TTF_Font*& font : family->fonts) {
            if (font)
                TTF_CloseFont(font);
            font = nullptr;
        }
        *family = GlyphFallbacks();
    }
}

// The reading font and the menu font borrow the glyphs they lack; any other font stands alone.
// The fonts that lend them are opened the first time a text asks for them, at the size and weight
// of the font they help: a reader of Latin text never opens them.
TextMeasures::FontChain Display::chainFor(TTF_Font* font)
{
    TextMeasures::FontChain chain;
    chain.fonts[chain.count++] = font;
    GlyphFallbacks* family = nullptr;
    if (font && font == m_mainFallbacks.font)
        family = &m_mainFallbacks;
    else if (font && font == m_menuFallbacks.font)
        family = &m_menuFallbacks;
    if (!family)
        return chain;
    if (!family->opened) {
        family->opened = true;
        size_t k = 0;
        for (const char* file : GlyphFallbackFonts) {
            if (family->file == file)
                continue;
            TTF_Font* lender = tryOpenFont(file, family->size);
            if (!lender)
                continue;
            if (family->bold == 1)
                TTF_SetFontStyle(lender, TTF_STYLE_BOLD);
            family->fonts[k++] = lender;
        }
    }
    for (TTF_Font* lender : family->fonts)
        if (lender)
            chain.fonts[chain.count++] = lender;
    return chain;
}
