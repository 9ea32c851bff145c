#pragma once

#include "display/Colour.h"
#include "display/TextLayout.h"
#include "display/TextMeasures.h"

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Input;

// The interface texts: 24 of the main menu, the loading box, the busy notice, the player view and
// the settings editor, then the 5 entries of the reading menu and the 4 texts of its screens.
constexpr int LabelCount = 33;
// The first of the reading menu's labels: "Go to…", "Contents", "Bookmarks", "Add bookmark",
// "Encoding…".
constexpr int ReadingMenuLabels = 24;
// The texts of the reading menu's screens: "No chapters found" (a book without headings),
// "No bookmarks", "Remove bookmark?" (the question before one is removed) and "Automatic" (the
// first entry of the list of encodings).
constexpr int NoChaptersLabel = 29;
constexpr int NoBookmarksLabel = 30;
constexpr int RemoveBookmarkLabel = 31;
constexpr int AutomaticEncodingLabel = 32;

// The font sizes the settings start from, also taken when a configured size cannot be used.
constexpr int32_t DefaultMainFontSize = 10;
constexpr int32_t DefaultMenuFontSize = 12;

// The single screen object. Owns the 320x240x16 video surface, the off-screen canvas in the
// logical orientation chosen by Rotate, the background picture, the two fonts, and the settings
// values and labels that every screen draws with. All drawing goes to the canvas; nothing becomes
// visible until present() copies it to the screen, turned as Rotate asks.
class Display {
public:
    explicit Display(Input& input);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Drawing, all on the canvas.
    void clear();
    void fillRect(int x, int y, int w, int h, const Colour& colour);
    void fillRoundRect(int x, int y, int w, int h, int radius, const Colour& colour);
    int textWidth(std::string_view text, TTF_Font* font);
    // Every space (0x20) of the text, in order, with the width of the text before it, as
    // textWidth gives it for that part of the text; measured together where the font allows it.
    using SpaceWidth = TextMeasures::SpaceWidth;
    void spaceWidths(std::string_view text, std::vector<SpaceWidth>& spaces, TTF_Font* font);
    // The width of every beginning of the text, as textWidth gives it for that beginning:
    // widths[p] for its first p bytes, p from 0 to the text's size, measured together in one walk
    // of the text. A beginning that ends inside a character, or after a character that asks for
    // display order, is TextMeasures::UnknownWidth: the caller measures it with textWidth. When
    // least and most are given, they receive bounds of the unknown widths where bounds are known
    // (least[p] <= textWidth of the first p bytes <= most[p]; see TextMeasures::prefixBounds), or
    // are left empty.
    void prefixWidths(std::string_view text, std::vector<int>& widths, TTF_Font* font, std::vector<int>* least = nullptr,
        std::vector<int>* most = nullptr);
    void drawText(int x, int y, const std::string& text, TTF_Font* font);
    void drawTextClipped(int x, int y, int w, int h, const std::string& text, TTF_Font* font);

    // Texts are taken in the order they are written and shown in the order they are read: put in
    // display order with the direction of their first strong letter (TextLayout), and drawn run by
    // run, each character from the first font of the font's chain that has its glyph (the font
    // itself, then, for the reading and the menu font, "DejaVuSans.ttf" and "wqy-microhei.ttc" of
    // the working folder). A row keeps the font's height and baseline. Texts that need none of
    // this (TextMeasures::TextNeeds) go to the font engine as they are.
    //
    // What the text needs in this font.
    unsigned textNeeds(std::string_view text, TTF_Font* font);
    // The text in display order in a paragraph of the given direction.
    void displayOrder(std::string_view text, TextDirection base, std::string& shown);
    // Measuring and drawing of a text already in display order: only the fonts are chosen.
    int shownWidth(std::string_view shown, TTF_Font* font);
    void drawShown(int x, int y, std::string_view shown, TTF_Font* font);
    void present();
    void showPleaseWait();

    // Settings: the configuration file and the language file.
    void loadSettings();
    void storeSetting(const std::string& key, const std::string& value);

    // Every setting, binding, label and the text direction back to the built-in defaults.
    void resetSettings();
    // Rebuilds the canvas and reopens the fonts from the settings, after every settings load.
    void refreshResources();

    SDL_Surface* screen = nullptr;
    SDL_Surface* canvas = nullptr;
    SDL_Surface* background = nullptr;
    Input& input;
    int32_t logicalWidth = 320;
    int32_t logicalHeight = 240;

    // Settings, named after their configuration keys.
    std::string MainFont;
    int32_t MainFontSize = 0;
    int32_t MainFontBold = 0;
    std::string MenuFont;
    int32_t MenuFontSize = 0;
    int32_t MenuFontBold = 0;
    Colour MainFG;
    Colour MainBG;
    Colour StatBarBG;
    Colour MenuHiBG;
    int32_t Rotate = 0;
    std::string CurrentFile;
    std::string DocBase;
    std::string AudioBase;
    std::string Background;
    int32_t JustifyText = 0;
    int32_t FixGutenburg = 0;
    int32_t ScrollBarPos = 0;
    int32_t ConvertExtended = 0;
    std::string Language;
    std::array<std::string, LabelCount> labels;
    int32_t rightToLeft = 0;

    int32_t mainLineHeight = 0;
    int32_t menuLineHeight = 0;
    int32_t linesPerPage = 0;
    TTF_Font* mainFont = nullptr;
    TTF_Font* menuFont = nullptr;

    // Counts the resource refreshes; anything that caches layout measured with the fonts or the
    // logical size compares it to know when to forget what it measured.
    uint32_t layoutGeneration = 0;

private:
    const char* fontEngineText(std::string_view text);
    TTF_Font* openFontWithFallback(const std::string& file, int size, int defaultSize, int bold, const char* role,
        int& openedSize);
    // The width of a text that the font engine may take as it is.
    int engineWidth(std::string_view text, TTF_Font* font);
    TextMeasures::FontChain chainFor(TTF_Font* font);
    // Draws a text already in display order run by run; clip, when given, bounds the drawing.
    void drawRuns(int x, int y, std::string_view shown, TTF_Font* font, const SDL_Rect* clip);
    int runsWidth(std::string_view shown, TTF_Font* font);
    void closeGlyphFallbacks();

    std::string m_fontEngineText;
    // The widths of texts in the open fonts, from glyph metrics remembered per font.
    TextMeasures m_textMeasures;
    TextLayout m_layout;
    // Working lists of prefixWidths.
    std::vector<uint8_t> m_prefixNeeds;
    std::vector<int> m_runPrefixWidths;

    // The fonts that lend the reading font and the menu font the glyphs they lack, opened at
    // their size and weight when a text first needs them.
    struct GlyphFallbacks {
        TTF_Font* font = nullptr;
        std::string file;
        int size = 0;
        int bold = 0;
        bool opened = false;
        TTF_Font* fonts[TextMeasures::FontChain::Most - 1] = {};
    };
    GlyphFallbacks m_mainFallbacks;
    GlyphFallbacks m_menuFallbacks;
};

// The fonts, looked up in the working folder, that lend their glyphs to the reading and menu
// fonts, in order.
extern const char* const GlyphFallbackFonts[2];

// The configuration file, relative to the working folder.
constexpr const char* ConfigFileName = "lumora.cfg";
