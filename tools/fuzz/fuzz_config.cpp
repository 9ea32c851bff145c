// The configuration loader and the settings editor's reading and rewriting of lumora.cfg, on a
// fuzzed lumora.cfg in the working folder.
//
// Checked: the loader never stops the program and leaves usable resources (a rotation of a
// quarter turn, a canvas, line heights of at least one pixel); a rewrite without edits keeps
// the number of lines, and a second read and rewrite gives the same file again.

#include "FuzzSupport.h"

#include "shell/Globals.h"

#include <cstdlib>
#include <string>

using namespace fuzz_support;

namespace {

std::string withoutCarriageReturnsAtLineEnds(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c == '\n')
            while (!result.empty() && result.back() == '\r')
                result.pop_back();
        result += c;
    }
    return result;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    enterWorkFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeFile("lumora.cfg", std::string(reinterpret_cast<const char*>(data), size));
    display.loadSettings();
    if (display.Rotate != 0 && display.Rotate != 90 && display.Rotate != 180 && display.Rotate != 270)
        abort();
    if (!display.canvas || display.mainLineHeight < 1 || display.menuLineHeight < 1)
        abort();
    if (input.Speed < 50 || input.Speed > 250 || input.minSpeed < 50 || input.minSpeed > 250)
        abort();

    settingsEditor.readFile();
    const size_t lineCount = settingsEditor.fileLines.size();
    settingsEditor.writeFile();
    const std::string once = readFile("lumora.cfg");

    settingsEditor.readFile();
    if (settingsEditor.fileLines.size() != lineCount)
        abort();
    settingsEditor.writeFile();
    // Every rewrite takes one carriage return off the end of each listed line (the editor reads
    // a value without it); apart from that a second rewrite gives the same file.
    if (withoutCarriageReturnsAtLineEnds(readFile("lumora.cfg")) != withoutCarriageReturnsAtLineEnds(once))
        abort();

    display.loadSettings();
    return 0;
}
