#include "shell/DocumentSelection.h"
#include "shell/MainMenu.h"

// Placeholders until the browser and the main menu land.
int selectDocument() { return 0; }
int MainMenu::run() { return 0; }
