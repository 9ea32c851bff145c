// ZIP archives from fuzzed bytes: the archive listing of the file view, and loading members of
// the archive as documents (the members the listing offers, one named in a folder inside the
// archive, and one that is not there).

#include "FuzzSupport.h"

#include "browser/FileBrowser.h"
#include "reading/DocumentLoading.h"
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
    writeFile("fuzz.zip", std::string(reinterpret_cast<const char*>(data), size));

    FileBrowser browser(display);
    browser.addFilter(".txt");
    browser.listEntries("fuzz.zip", FileBrowser::InArchive::Yes);
    // A listing is empty (the archive could not be opened) or starts with "." and "..".
    if (browser.entryCount() != 0
        && (browser.entryCount() < 2 || browser.entryName(0) != "." || browser.entryName(1) != ".."))
        abort();
    if (browser.names.size() != browser.isFolder.size())
        abort();

    // Every member name, folders and names without ".txt" included.
    FileBrowser everything(display);
    everything.addFilter("");
    everything.listEntries("fuzz.zip", FileBrowser::InArchive::Yes);

    int loaded = 0;
    for (int i = 2; i < everything.entryCount() && loaded < 4; ++i, ++loaded) {
        display.CurrentFile = "fuzz.zip/" + everything.entryName(i);
        loadDocument();
    }
    display.CurrentFile = "fuzz.zip/missing.txt";
    loadDocument();
    display.CurrentFile = "fuzz.zip/folder/inner.txt";
    loadDocument();
    document.lines.clear();
    display.CurrentFile.clear();
    return 0;
}
