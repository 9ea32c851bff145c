#pragma once

// The file browser on DocBase. Returns 1 when a document was chosen (CurrentFile names it and is
// stored in the configuration file), 0 when the user left or quit.
int selectDocument();

// Alternates between reading and selection until the user quits, or until SIGTERM, SIGHUP, SIGINT
// or the window's close button asks the program to end (see QuitRequest), which counts as "Quit".
void runMainLoop();
