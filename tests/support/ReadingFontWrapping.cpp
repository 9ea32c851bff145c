// The wrapping oracle with the display's reading font: apart from the rest of Wrapping.cpp, so that
// the test programs that measure with widths of their own do not link the global display.

#include "Wrapping.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "reading/ReadingFontMeasurer.h"

namespace testing_support {

std::vector<std::string> wrapLine(const std::string& text)
{
    ReadingFontMeasurer measurer(display);
    return wrapLine(text, measurer, display.logicalWidth - 4);
}

}
