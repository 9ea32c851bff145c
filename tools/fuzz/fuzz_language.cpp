// The language file: a fuzzed file named by Language is applied as the settings loader applies
// it, and every label is then measured and drawn the way the screens do.

#include "FuzzSupport.h"

#include "reading/TextLineDrawing.h"
#include "settings/LanguageFile.h"
#include "shell/Globals.h"

#include <cstdlib>
#include <string>

using namespace fuzz_support;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    enterWorkFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeFile("fuzz.lng", std::string(reinterpret_cast<const char*>(data), size));
    display.resetSettings();
    display.Language = "fuzz.lng";
    applyLanguageFile(display);
    if (display.rightToLeft != 0 && display.rightToLeft != 1)
        abort();

    for (const std::string& label : display.labels) {
        display.textWidth(label, display.menuFont);
        display.drawText(4, 4, label, display.menuFont);
    }
    display.showPleaseWait();
    // Right-to-left rows are reordered word by word; a label stands in for a row of text.
    drawTextLine(display.labels[0], 4, 20, Justify::No);
    drawTextLine(display.labels[1], 4, 40, Justify::Yes);
    return 0;
}
