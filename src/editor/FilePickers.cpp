#include "browser/FileBrowser.h"
#include "display/Display.h"
#include "editor/SettingsEditor.h"
#include "settings/TextFields.h"

#include <cstdio>

using namespace editor_pages;

namespace {

// A path holding a line feed or a carriage return would become more than one line of
// lumora.cfg; such a choice is refused and the old value kept.
bool fitsOnOneLine(const std::string& path)
{
    if (path.find_first_of("\r\n") == std::string::npos)
        return true;
    std::fprintf(stderr, "Not stored: the chosen name holds a line break\n");
    return false;
}

}

void chooseFileSetting(SettingsEditor& editor, const std::string& extensions, std::string& value)
{
    FileBrowser browser(editor.display);
    for (const std::string& extension : splitFields(extensions, ","))
        browser.addFilter(extension);
    // The background picture and the language file may be none at all; a font may not.
    browser.offerNone = extensions.find(".jpg") != std::string::npos || extensions.find(".lng") != std::string::npos;

    std::string path = ".";
    if (browser.browseFiles(path) != 1)
        return;
    if (path.find("<None>") != std::string::npos)
        path.clear();
    if (!fitsOnOneLine(path))
        return;
    value = quoted(path);
}

void chooseFolderSetting(SettingsEditor& editor, std::string& value)
{
    FileBrowser browser(editor.display);
    std::string path = "/";
    if (browser.browseFolders(path) != 1)
        return;
    // The view returns the chosen folder's path followed by "/<Select>".
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        path.erase(slash);
    if (!fitsOnOneLine(path))
        return;
    value = quoted(path);
}
