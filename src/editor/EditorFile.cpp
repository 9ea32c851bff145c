#include "display/Display.h"
#include "editor/SettingsEditor.h"
#include "settings/ConfigFileIO.h"
#include "settings/TextFields.h"

SettingsEditor::SettingsEditor(Display& displayObject)
    : display(displayObject)
{
}

void SettingsEditor::readFile()
{
    fileLines.clear();
    settingNames.clear();
    settingValues.clear();
    settingLineIndexes.clear();
    fileWasRead = readConfigLines(fileLines);

    for (size_t index = 0; index < fileLines.size(); ++index) {
        std::string line = fileLines[index];
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Comments, the document being read and lines that set nothing are not listed.
        if (line.compare(0, 1, "#") == 0 || line.compare(0, 11, "CurrentFile") == 0)
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // The name keeps any spaces before the "="; they belong to it when the line is rewritten.
        settingNames.push_back(line.substr(0, equals));
        settingValues.push_back(trimBytes(line.substr(equals + 1), " "));
        settingLineIndexes.push_back(index);
    }
}

void SettingsEditor::writeFile()
{
    display.showPleaseWait();

    // A file that could not be read is left alone rather than replaced by an empty one.
    if (!fileWasRead)
        return;

    // Every listed setting goes back to the very line it was read from; lines that were not
    // listed (comments, CurrentFile, lines without "=") are written back as they were.
    const size_t count = settingNames.size();
    for (size_t i = 0; i < count && i < settingValues.size() && i < settingLineIndexes.size(); ++i) {
        const size_t index = settingLineIndexes[i];
        if (index < fileLines.size())
            fileLines[index] = settingNames[i] + "=" + settingValues[i];
    }
    writeConfigLines(fileLines);
}
