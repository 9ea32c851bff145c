#include "settings/LanguageFile.h"

#include "display/Display.h"
#include "platform/RegularFile.h"
#include "settings/ConfigFileIO.h"

#include <string>
#include <vector>

namespace {

// Lines are taken as they are, except for their first carriage return, so that files saved with
// CR LF line ends read like the others.
std::string withoutFirstCarriageReturn(std::string line)
{
    size_t cr = line.find('\r');
    if (cr != std::string::npos)
        line.erase(cr, 1);
    return line;
}

}

void applyLanguageFile(Display& display)
{
    if (display.Language.empty() || !fileExists(display.Language))
        return;
    std::vector<std::string> lines;
    if (!readTextLines(display.Language, lines))
        return;

    // An empty file has an empty first line, which asks for right-to-left text.
    std::string direction = lines.empty() ? std::string() : withoutFirstCarriageReturn(lines[0]);
    display.rightToLeft = direction == "L" ? 0 : 1;

    // Lines 2 to 30 are the labels in order; a file that ends earlier leaves the rest built in (an
    // older file of 25 lines keeps the reading menu's English texts), and later lines are not used.
    for (size_t i = 0; i < static_cast<size_t>(LabelCount) && i + 1 < lines.size(); ++i) {
        std::string text = withoutFirstCarriageReturn(lines[i + 1]);
        if (!text.empty())
            display.labels[i] = text;
    }
}
