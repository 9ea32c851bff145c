#include "platform/RegularFile.h"
#include "reading/DocumentLoading.h"
#include "reading/ReaderView.h"
#include "shell/DocumentSelection.h"
#include "shell/Globals.h"
#include "shell/MainMenu.h"

namespace {

void alternateReadingAndSelection()
{
    enum class Step { Open, Read, Select };
    Step step = display.CurrentFile.empty() ? Step::Select : Step::Open;
    for (;;) {
        switch (step) {
        case Step::Open:
            step = fileExists(display.CurrentFile) ? Step::Read : Step::Select;
            break;
        case Step::Read:
            if (ReaderView::run(MainMenu::run) == -1)
                return;
            step = display.CurrentFile.empty() ? Step::Select : Step::Open;
            break;
        case Step::Select:
            if (selectDocument() == 0)
                return;
            // A document just chosen is read without testing it again.
            step = Step::Read;
            break;
        }
    }
}

}

void runMainLoop()
{
    try {
        alternateReadingAndSelection();
    } catch (const QuitRequest&) {
        // SIGTERM, SIGHUP, SIGINT or the window's close button, on any screen: the program ends as
        // after "Quit". The screens are left as they stand; the reading place of the page shown and
        // every chosen setting were stored when they changed, and a settings edit not yet finished
        // is not written. The player is ended and reaped as the global objects are destroyed.
    }
}
