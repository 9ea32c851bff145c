#include "reading/ReaderView.h"

#include "audio/AudioPlayer.h"
#include "core/Globals.h"
#include "display/Display.h"
#include "input/Input.h"
#include "reading/BookEncoding.h"
#include "reading/BookmarkFile.h"
#include "reading/BookmarkScreen.h"
#include "reading/ChapterFinder.h"
#include "reading/ContentsView.h"
#include "reading/Document.h"
#include "reading/DocumentLoading.h"
#include "reading/PageComposition.h"
#include "reading/PercentChooser.h"
#include "reading/PopupMenu.h"
#include "reading/ReadingMenu.h"
#include "reading/ReadingPlace.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// The main-menu result while the menu has not been used.
constexpr int MenuNotUsed = 999;
constexpr int MenuQuit = -1;
constexpr int MenuSelectDoc = 1;
constexpr int VolumeStep = 5;

enum class Direction { Forward, Backward };

// The state of one run of the view, besides the document's two positions.
struct ViewState {
    Direction direction = Direction::Forward;
    Shift shift = Shift::No;
    // What the last drawing returned: true when the top of the page shown is anchorPos.
    bool topIsAnchor = true;
    bool redraw = true;
    int menuResult = MenuNotUsed;

    TextPos pageTop() const { return topIsAnchor ? document.anchorPos : document.drawPos; }
    // The position after the last row shown.
    TextPos pageEnd() const { return topIsAnchor ? document.drawPos : document.anchorPos; }

    void move(const TextPos& from, Direction newDirection, Shift newShift)
    {
        document.drawPos = from;
        direction = newDirection;
        shift = newShift;
    }

    // Draws the page asked for into the canvas, from drawPos in the direction and with the shift
    // of the last move.
    void draw()
    {
        document.anchorPos = document.drawPos;
        drawn(document.drawPos);
        topIsAnchor = direction == Direction::Forward ? drawPageForward(shift) : drawPageBackward(shift);
    }

    // Remembers how the page now shown was drawn.
    void drawn(const TextPos& from)
    {
        drawnFrom = from;
        drawnShift = shift;
        drawnLayout = display.layoutGeneration;
    }

    // After another screen, the page shown before is drawn again. Repeating the last drawing
    // gives exactly that page, also where a shifted drawing spent a row on the blank rows after
    // the end of the document. When the settings have changed the layout meanwhile, the drawing
    // starts without a shift from anchorPos, the top of a page drawn forward or the end of one
    // drawn backward, so the same text stays at the top or at the bottom.
    void showSamePage()
    {
        if (display.layoutGeneration == drawnLayout)
            move(drawnFrom, direction, drawnShift);
        else
            move(document.anchorPos, direction, Shift::No);
    }

private:
    TextPos drawnFrom;
    Shift drawnShift = Shift::No;
    uint32_t drawnLayout = 0;
};

// "Go to" asks for a per cent of the book over the page shown and moves to the page at that per
// cent; leaving the box shows the same page again.
void goTo(ViewState& view)
{
    view.draw();
    const std::optional<int> percent = PercentChooser::run(percentShown(view.pageTop()));
    if (percent)
        view.move(pageTopAtPercent(*percent), Direction::Forward, Shift::No);
    else
        view.showSamePage();
}

// The book's chapters, found in its text the first time they are asked for, in a list that
// opens at the chapter of the page shown; choosing one shows the page whose top is the start of
// the row of its heading, and leaving the list shows the same page again.
void showContents(ViewState& view)
{
    // Drawn again so that the page top is known whichever way the page was drawn.
    view.draw();
    const std::optional<TextPos> top = ContentsView::run(keptChapters(document.lines, document.chapters), view.pageTop());
    if (top)
        view.move(*top, Direction::Forward, Shift::No);
    else
        view.showSamePage();
}

// The book's bookmarks, to go to one of them or remove it; leaving the list shows the same page
// again.
void showBookmarks(ViewState& view)
{
    const std::optional<TextPos> top = BookmarkScreen::run(display.CurrentFile);
    if (top)
        view.move(*top, Direction::Forward, Shift::No);
    else
        view.showSamePage();
}

// Keeps the top of the page shown as a bookmark, named by the page's first words, and shows the
// same page again. The page is drawn once more first: only a drawing tells its top, whichever way
// it was drawn.
void addBookmark(ViewState& view)
{
    view.draw();
    const TextPos top = view.pageTop();
    view.showSamePage();
    keepBookmark(display.CurrentFile, bookmarkAt(document.lines, top));
}

// The book's encoding, chosen from a list over the page: "Automatic", then the encodings the
// loader converts, the current choice highlighted. Another choice is kept beside the book and the
// book is loaded again in it (in it for this reading even when the choice cannot be kept). The
// page then starts with the row that holds the same share of the same line: a line's bytes change
// with its encoding, its number does not (but for UTF-16, whose line ends are other bytes, where
// the line may no longer exist and the place after the end is shown).
void chooseEncoding(ViewState& view)
{
    view.draw();
    const std::vector<std::string>& names = selectableEncodings();
    std::vector<std::string> labels { display.labels[AutomaticEncodingLabel] };
    labels.insert(labels.end(), names.begin(), names.end());
    const std::string current = chosenEncoding(display.CurrentFile);
    const auto found = std::find(names.begin(), names.end(), current);
    const int highlighted = found == names.end() ? 0 : static_cast<int>(found - names.begin()) + 1;

    PopupMenu menu(display.labels[ReadingMenuLabels + 4], labels);
    const int chosen = menu.run(highlighted);
    if (chosen == PopupMenu::Closed || chosen == highlighted) {
        view.showSamePage();
        return;
    }
    const std::string encoding = chosen == 0 ? std::string() : names[static_cast<size_t>(chosen - 1)];
    storeChosenEncoding(display.CurrentFile, encoding);

    TextPos place = view.pageTop();
    const uint64_t oldLength = static_cast<size_t>(place.line) < document.lines.size()
        ? document.lines[static_cast<size_t>(place.line)].size()
        : 0;
    loadDocument(encoding);
    if (static_cast<size_t>(place.line) < document.lines.size()) {
        const uint64_t newLength = document.lines[static_cast<size_t>(place.line)].size();
        const uint64_t offset = static_cast<uint64_t>(std::max(place.offset, 0));
        place.offset = oldLength == 0 ? 0 : static_cast<int32_t>(std::min(offset, oldLength) * newLength / oldLength);
    }
    view.move(rowHoldingPlace(place), Direction::Forward, Shift::No);
}

// The reading menu over the page, and what its entry chosen does. Leaving the menu shows the same
// page again, as every entry does unless it moves to another.
void navigate(ViewState& view)
{
    const ReadingMenuChoice choice = ReadingMenu::run(percentShown(view.pageTop()));
    view.showSamePage();
    switch (choice) {
    case ReadingMenuChoice::Close:
        break;
    case ReadingMenuChoice::GoTo:
        goTo(view);
        break;
    case ReadingMenuChoice::Contents:
        showContents(view);
        break;
    case ReadingMenuChoice::Bookmarks:
        showBookmarks(view);
        break;
    case ReadingMenuChoice::AddBookmark:
        addBookmark(view);
        break;
    case ReadingMenuChoice::Encoding:
        chooseEncoding(view);
        break;
    }
}

}

int ReaderView::run(int (*mainMenu)())
{
    document.drawPos = TextPos();
    loadDocument();
    if (document.lines.empty()) {
        display.CurrentFile.clear();
        return MenuNotUsed;
    }

    ReadingPlace place;
    place.open(display.CurrentFile, document.drawPos);

    ViewState view;
    while (view.menuResult != MenuQuit) {
        if (view.redraw) {
            view.draw();
            display.present();
            place.store(view.pageTop());
        }

        input.poll();
        view.redraw = true;
        if (input.triggered(Action::LineDown)) {
            view.move(view.pageTop(), Direction::Forward, Shift::Yes);
        } else if (input.triggered(Action::PageDown)) {
            view.move(view.pageEnd(), Direction::Forward, Shift::No);
        } else if (input.triggered(Action::LineUp)) {
            view.move(view.pageEnd(), Direction::Backward, Shift::Yes);
        } else if (input.triggered(Action::PageUp)) {
            view.move(view.pageTop(), Direction::Backward, Shift::No);
        } else if (input.triggered(Action::GoStart)) {
            // Drawing backward from the start reaches it at once and draws the first page forward.
            view.move(TextPos(), Direction::Backward, Shift::No);
        } else if (input.triggered(Action::GoEnd)) {
            // Drawing forward from after the end shows the last row at the top of the page.
            TextPos end;
            end.line = static_cast<int32_t>(document.lines.size());
            view.move(end, Direction::Forward, Shift::No);
        } else if (input.triggered(Action::Exit)) {
            display.CurrentFile.clear();
            break;
        } else if (input.triggered(Action::Player)) {
            audioPlayer.showPlayer();
            view.showSamePage();
        } else if (input.triggered(Action::VolUp)) {
            audioPlayer.changeVolume(VolumeStep);
            view.redraw = false;
        } else if (input.triggered(Action::VolDown)) {
            audioPlayer.changeVolume(-VolumeStep);
            view.redraw = false;
        } else if (input.triggered(Action::Menu)) {
            view.menuResult = mainMenu();
            if (view.menuResult == MenuSelectDoc) {
                display.CurrentFile.clear();
                break;
            }
            if (view.menuResult != MenuQuit)
                view.showSamePage();
        } else if (input.triggered(Action::Navigate)) {
            navigate(view);
            // A book loaded again in another encoding may be gone meanwhile.
            if (document.lines.empty()) {
                display.CurrentFile.clear();
                break;
            }
        } else {
            // Hibernation is asked for and has no effect. While no button asks for anything, the
            // row breaks the next pages will need are made ahead, a few at a time; while some are
            // left to make, the next poll does not wait for a press.
            input.triggered(Action::Hibernate);
            if (prepareRowBreaks(view.pageTop().line))
                input.workPending();
            view.redraw = false;
        }
    }

    place.close();
    return view.menuResult;
}
