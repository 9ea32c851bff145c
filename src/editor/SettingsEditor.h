#pragma once

#include <string>
#include <vector>

class Display;

// The settings editor: its image of the configuration file and the screen that lists every
// setting and opens the page that edits it.
class SettingsEditor {
public:
    explicit SettingsEditor(Display& display);

    void readFile();
    void writeFile();
    void run();

    Display& display;
    std::vector<std::string> fileLines;
    std::vector<std::string> settingNames;
    std::vector<std::string> settingValues;
};
