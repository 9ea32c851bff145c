// The place file: the name formed from a fuzzed document path, and a fuzzed place file read when
// a document opens, followed by the first page drawn from the place it gives.
//
// Checked: the name is never the document itself, its archive or a folder on its path, in any
// letter case; the position read is never before the start of the document, and the page can be
// drawn from it.

#include "FuzzSupport.h"

#include "reading/PageComposition.h"
#include "reading/ReadingPlace.h"
#include "shell/Globals.h"

#include <cstdlib>
#include <string>

using namespace fuzz_support;

namespace {

// Memory cards ignore letter case, so the names are compared lower-cased.
std::string lowerCased(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void checkName(const std::string& documentPath)
{
    const std::string name = lowerCased(placeFileName(documentPath));
    const std::string document = lowerCased(documentPath);
    if (name.empty())
        return;
    if (name == document || document.compare(0, name.size() + 1, name + "/") == 0)
        abort();
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tlb") != 0)
        abort();
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    enterWorkFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Choices choices(data, size);
    checkName(choices.field());
    const uint8_t lineCount = choices.byte();
    const std::string placeBytes = choices.rest();

    writeFile("book.tlb", placeBytes);
    document.lines.clear();
    for (int i = 0; i <= lineCount % 64; ++i)
        document.lines.push_back(std::string(static_cast<size_t>(i * 7 % 90), 'a' + i % 26) + " end");

    TextPos position;
    ReadingPlace place;
    place.open("book.txt", position);
    place.close();
    if (position.line < 0 || position.offset < 0)
        abort();

    document.drawPos = position;
    document.anchorPos = position;
    drawPageForward(Shift::No);
    document.drawPos = position;
    document.anchorPos = position;
    drawPageBackward(Shift::Yes);
    document.lines.clear();
    return 0;
}
