#include "display/Display.h"
#include "input/Input.h"
#include "platform/RegularFile.h"
#include "settings/ConfigFileIO.h"
#include "settings/LanguageFile.h"
#include "settings/TextFields.h"
#include "settings/ValueReaders.h"

#include <SDL/SDL_image.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The background picture, read only from a regular file: a pipe named like a picture would make
// the load wait for ever. The picture library is told the name's extension, as when it opens the
// file itself. Null when the file cannot be opened or is no picture.
SDL_Surface* loadPicture(const std::string& path)
{
    FILE* file = openRegularStream(path);
    if (!file)
        return nullptr;
    SDL_RWops* source = SDL_RWFromFP(file, 1);
    if (!source) {
        std::fclose(file);
        return nullptr;
    }
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    return IMG_LoadTyped_RW(source, 1, const_cast<char*>(extension.c_str()));
}

// How the value of a key is converted.
enum class Kind { Text, Integer, Colour, Binding };

// One of the 41 keys of lumora.cfg and the field that it sets. Flags are integers here: whether
// a flag is on (exactly 1) is decided where it is used.
struct Key {
    const char* name;
    Kind kind;
    std::string Display::*text;
    int32_t Display::*displayInteger;
    int32_t Input::*inputInteger;
    Colour Display::*colour;
    Action action;
};

Key textKey(const char* name, std::string Display::*field)
{
    return { name, Kind::Text, field, nullptr, nullptr, nullptr, Action::Left };
}
Key displayIntegerKey(const char* name, int32_t Display::*field)
{
    return { name, Kind::Integer, nullptr, field, nullptr, nullptr, Action::Left };
}
Key inputIntegerKey(const char* name, int32_t Input::*field)
{
    return { name, Kind::Integer, nullptr, nullptr, field, nullptr, Action::Left };
}
Key colourKey(const char* name, Colour Display::*field)
{
    return { name, Kind::Colour, nullptr, nullptr, nullptr, field, Action::Left };
}
Key bindingKey(Action action)
{
    return { actionName(action), Kind::Binding, nullptr, nullptr, nullptr, nullptr, action };
}

const std::vector<Key>& allKeys()
{
    static const std::vector<Key> keys = [] {
        std::vector<Key> list = {
            textKey("MainFont", &Display::MainFont),
            displayIntegerKey("MainFontSize", &Display::MainFontSize),
            displayIntegerKey("MainFontBold", &Display::MainFontBold),
            textKey("MenuFont", &Display::MenuFont),
            displayIntegerKey("MenuFontSize", &Display::MenuFontSize),
            displayIntegerKey("MenuFontBold", &Display::MenuFontBold),
            colourKey("MainFG", &Display::MainFG),
            colourKey("MainBG", &Display::MainBG),
            colourKey("StatBarBG", &Display::StatBarBG),
            colourKey("MenuHiBG", &Display::MenuHiBG),
            displayIntegerKey("Rotate", &Display::Rotate),
            textKey("CurrentFile", &Display::CurrentFile),
            textKey("DocBase", &Display::DocBase),
            textKey("AudioBase", &Display::AudioBase),
            textKey("Background", &Display::Background),
            displayIntegerKey("JustifyText", &Display::JustifyText),
            displayIntegerKey("FixGutenburg", &Display::FixGutenburg),
            displayIntegerKey("ScrollBarPos", &Display::ScrollBarPos),
            displayIntegerKey("ConvertExtended", &Display::ConvertExtended),
            textKey("Language", &Display::Language),
            inputIntegerKey("KeyDelay", &Input::KeyDelay),
            inputIntegerKey("KeyRepeat", &Input::KeyRepeat),
            inputIntegerKey("LCDShutOff", &Input::LCDShutOff),
            inputIntegerKey("Speed", &Input::Speed),
            inputIntegerKey("minSpeed", &Input::minSpeed),
        };
        for (int action = 0; action < ActionCount; ++action)
            list.push_back(bindingKey(static_cast<Action>(action)));
        return list;
    }();
    return keys;
}

const Key* findKey(const std::string& name)
{
    for (const Key& key : allKeys()) {
        if (name == key.name)
            return &key;
    }
    return nullptr;
}

// Splits a line at its first "=" (a line without one is both key and value), takes the spaces
// off both ends of the two, and then the double quotes off the value's ends.
void splitSettingLine(const std::string& line, std::string& key, std::string& value)
{
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
        key = line;
        value = line;
    } else {
        key = line.substr(0, equals);
        value = line.substr(equals + 1);
    }
    key = trimBytes(key, " ");
    value = trimBytes(trimBytes(value, " "), "\"");
}

// The font sizes a handheld's font engine can use sensibly, in points: beyond 255 a single row
// is taller than any screen the program is made for, and the glyphs of a page ask the font
// engine for memory the device does not have (30000 points take over 300 MB).
constexpr int32_t SmallestFontSize = 1;
constexpr int32_t LargestFontSize = 255;

// Reads a font size; a size outside the bound, also one too large to be held in 32 bits, gives
// the default size and one line on the error stream naming the value as written.
int32_t readFontSize(const char* name, const std::string& value, int32_t defaultSize)
{
    const int32_t size = readDecimal(value);
    if (size >= SmallestFontSize && size <= LargestFontSize)
        return size;
    fprintf(stderr, "%s=%s is not a font size from %d to %d points; using %d\n", name, value.c_str(),
        SmallestFontSize, LargestFontSize, defaultSize);
    return defaultSize;
}

int32_t withinLimits(int32_t value, int32_t lowest, int32_t highest)
{
    return value < lowest ? lowest : (value > highest ? highest : value);
}

}

void Display::loadSettings()
{
    resetSettings();

    std::vector<std::string> lines;
    readConfigLines(lines);  // A file that cannot be read leaves every default in place.
    for (std::string& line : lines) {
        size_t cr = line.find('\r');
        if (cr != std::string::npos)
            line.erase(cr, 1);
        std::string name, value;
        splitSettingLine(line, name, value);
        const Key* key = findKey(name);
        if (!key)
            continue;
        switch (key->kind) {
        case Kind::Text:
            this->*(key->text) = value;
            break;
        case Kind::Integer:
            if (key->displayInteger == &Display::MainFontSize)
                MainFontSize = readFontSize(key->name, value, DefaultMainFontSize);
            else if (key->displayInteger == &Display::MenuFontSize)
                MenuFontSize = readFontSize(key->name, value, DefaultMenuFontSize);
            else if (key->displayInteger)
                this->*(key->displayInteger) = readDecimal(value);
            else
                input.*(key->inputInteger) = readDecimal(value);
            break;
        case Kind::Colour:
            this->*(key->colour) = readColour(value);
            break;
        case Kind::Binding:
            readBinding(value, input.binding(key->action));
            break;
        }
    }

    if (background)
        SDL_FreeSurface(background);
    background = nullptr;
    if (!Background.empty())
        background = loadPicture(Background);

    refreshResources();

    input.Speed = withinLimits(input.Speed, 50, 250);
    input.minSpeed = withinLimits(input.minSpeed, 50, 250);

    if (!Language.empty())
        applyLanguageFile(*this);
}

void Display::storeSetting(const std::string& key, const std::string& value)
{
    // Every line of the file begins with an empty key, so storing one would overwrite them all.
    if (key.empty())
        return;
    // A line break in the value would cut the stored line in two and add a line of its own
    // making to the file.
    if (value.find_first_of("\r\n") != std::string::npos) {
        fprintf(stderr, "Not storing %s: the value holds a line break\n", key.c_str());
        return;
    }
    // A file that cannot be read is left alone rather than replaced by an empty one.
    std::vector<std::string> lines;
    if (!readConfigLines(lines))
        return;
    for (std::string& line : lines) {
        if (line.compare(0, key.size(), key) == 0)
            line = key + "=\"" + value + "\"";
    }
    writeConfigLines(lines);
}
