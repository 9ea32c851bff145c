#include "editor/SettingsEditor.h"

// Placeholder until the settings editor lands.
SettingsEditor::SettingsEditor(Display& displayObject) : display(displayObject) { }
void SettingsEditor::readFile() { }
void SettingsEditor::writeFile() { }
void SettingsEditor::run() { }
