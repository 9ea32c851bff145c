// The window's close button ends the program as "Quit" does, from every screen and also when it
// comes while a document loads: the main loop returns normally, lumora.cfg keeps its bytes (a
// settings edit not finished is not written), and the place file keeps the top of the page shown.
// Quit signals, once caught, take the same way; they are sent to the real program in a process of
// its own by the end-to-end quit_signals.sh, never raised in this test program.

#include "TestSupport.h"

#include "input/Input.h"
#include "shell/DocumentSelection.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace testing_support;

namespace {

// Where the program is when the request comes: the document named by CurrentFile (empty: the
// browser comes first) and the presses that lead there.
struct Place {
    const char* name;
    const char* currentFile;
    std::function<void(ScriptedButtons&)> goThere;
};

class QuitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string book;
        for (int i = 1; i <= 300; ++i)
            book += "Line " + std::to_string(i) + " of a book long enough for many pages.\n";
        workspace.write("lib/book.txt", book);
        workspace.write("lib/other.txt", "Another document.\n");
    }

    void start(const std::string& currentFile)
    {
        std::string config = shippedConfig();
        config.replace(config.find("CurrentFile=\"\""), 14, "CurrentFile=\"" + currentFile + "\"");
        config.replace(config.find("DocBase=\"/\""), 11, "DocBase=\"lib\"");
        workspace.loadConfig(config);
        if (workspace.exists("lib/book.tlb"))
            std::remove((workspace.path() + "/lib/book.tlb").c_str());
    }

    TempWorkspace workspace;
};

TEST_F(QuitTest, EveryScreenEndsAsQuitDoesKeepingSettingsAndPlace)
{
    const Place places[] = {
        { "the reading view, one page on", "lib/book.txt", [](ScriptedButtons& s) { s.tap(Action::PageDown); } },
        { "the main menu over the page", "lib/book.txt",
            [](ScriptedButtons& s) { s.tap(Action::PageDown).tap(Action::Menu).tap(Action::LineDown); } },
        { "the player view", "lib/book.txt", [](ScriptedButtons& s) { s.tap(Action::Player); } },
        // Configure, the third setting (MainFontBold) on its two-option page, its choice changed.
        { "a settings page with a change not accepted", "lib/book.txt",
            [](ScriptedButtons& s) {
                s.tap(Action::Menu).tap(Action::LineDown).tap(Action::Select);
                s.tap(Action::LineDown).tap(Action::LineDown).tap(Action::Select).tap(Action::Right);
            } },
        // The reading menu's third entry, "Bookmarks": the list of a book without bookmarks.
        { "the list of bookmarks", "lib/book.txt",
            [](ScriptedButtons& s) {
                s.tap(Action::PageDown).tap(Action::Navigate).tap(Action::LineDown).tap(Action::LineDown).tap(Action::Select);
            } },
        { "the browser", "", [](ScriptedButtons& s) { s.tap(Action::LineDown); } },
        // The request comes before the document is loaded: it is loaded and shown, then the program ends.
        { "the loading of the document", "lib/book.txt", [](ScriptedButtons&) {} },
    };
    for (const Place& place : places) {
        for (const QuitAsk& request : quitAsks()) {
            SCOPED_TRACE(std::string(place.name) + ", " + request.name);
            start(place.currentFile);
            const std::string config = workspace.read("lumora.cfg");
            std::string placeWhenAsked = "<not read>";
            ScriptedButtons script;
            const bool beforeLoading = std::string(place.name) == "the loading of the document";
            if (beforeLoading)
                request.ask();
            place.goThere(script);
            if (!beforeLoading) {
                script.then([&] {
                    placeWhenAsked = workspace.exists("lib/book.tlb") ? workspace.read("lib/book.tlb") : "<none>";
                    request.ask();
                });
            }
            script.idle(3);
            EXPECT_NO_THROW(runMainLoop());
            if (beforeLoading) {
                // The first page was shown and its place stored; the first poll ended the program.
                EXPECT_EQ(script.remaining(), 3u);
                placeWhenAsked = std::string(8, '\0');
            } else {
                // The request was taken by the poll after the one in which it came.
                EXPECT_EQ(script.remaining(), 2u);
            }
            EXPECT_EQ(workspace.read("lumora.cfg"), config);
            if (*place.currentFile) {
                ASSERT_TRUE(workspace.exists("lib/book.tlb"));
                EXPECT_EQ(workspace.read("lib/book.tlb"), placeWhenAsked);
                EXPECT_EQ(placeWhenAsked.size(), 8u);
            } else {
                EXPECT_FALSE(workspace.exists("lib/book.tlb"));
            }
        }
    }
}

}
