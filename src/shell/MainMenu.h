#pragma once

// The pop-up menu: "Select Doc" (result 1), "Configure" (runs the settings sequence, result 0),
// "Quit" (result -1); Exit gives 0.
class MainMenu {
public:
    static int run();
};
