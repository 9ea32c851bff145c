#pragma once

class Display;

// Applies the language file named by the display's Language setting: its first line chooses the
// text direction (exactly "L" is left-to-right, anything else right-to-left) and the next 29
// lines replace the labels, an empty line keeping the built-in text. A file that cannot be
// opened leaves the built-in labels and left-to-right text; nothing is reported.
void applyLanguageFile(Display& display);
