// The list that the file browser, the settings editor and the player view scroll: where its
// window and highlight go with each move, and how a screen's keys are asked.

#include "TestSupport.h"

#include "display/ScrollingList.h"
#include "input/Input.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing_support;

namespace {

using L = ScrollingList;
using Move = void (ScrollingList::*)();

TEST(ScrollingList, MovesKeepTheHighlightInTheListingAndTheWindowAroundIt)
{
    struct Case {
        const char* name;
        int count;
        int firstShown;
        int lastRow;
        std::vector<Move> moves;
        int top;
        int highlighted;
    };
    // Most cases: entries 1..9 shown (entry 0 hidden, as the browser's "."), rows 0..3 visible.
    const std::vector<Move> down5 { &L::lineDown, &L::lineDown, &L::lineDown, &L::lineDown, &L::lineDown };
    auto then = [](std::vector<Move> first, std::vector<Move> more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };
    const Case cases[] = {
        { "down within the window moves only the highlight", 10, 1, 3, { &L::lineDown, &L::lineDown, &L::lineDown }, 1,
            4 },
        { "down past the last row scrolls one row", 10, 1, 3, { &L::lineDown, &L::lineDown, &L::lineDown, &L::lineDown },
            2, 5 },
        { "down stops on the last entry", 10, 1, 3, then(down5, then(down5, down5)), 6, 9 },
        { "up within the window moves only the highlight", 10, 1, 3, then(down5, { &L::lineUp, &L::lineUp }), 3, 4 },
        { "up past the first row scrolls one row", 10, 1, 3,
            then(down5, { &L::lineUp, &L::lineUp, &L::lineUp, &L::lineUp }), 2, 2 },
        { "up stops on the first shown entry", 10, 1, 3, { &L::lineUp }, 1, 1 },
        { "a page down moves the window lastRow rows; the highlight keeps its row", 10, 1, 3,
            { &L::lineDown, &L::pageDown }, 4, 5 },
        { "a page down on the last page leaves the highlight on the last entry", 10, 1, 3,
            { &L::lineDown, &L::pageDown, &L::pageDown, &L::pageDown }, 9, 9 },
        { "a page up moves back, not before the first shown entry", 10, 1, 3,
            { &L::pageDown, &L::pageDown, &L::lineDown, &L::pageUp }, 4, 5 },
        { "a page up at the start stays", 10, 1, 3, { &L::lineDown, &L::pageUp, &L::pageUp }, 1, 2 },
        { "the end puts the last entry on the second-last row", 10, 1, 3, { &L::toEnd }, 7, 9 },
        { "the end of a list shorter than the window", 3, 1, 3, { &L::toEnd }, 1, 2 },
        { "the end with one visible row", 10, 1, 0, { &L::toEnd }, 9, 9 },
        { "the start", 10, 1, 3, then(down5, { &L::toStart }), 1, 1 },
        { "a list of the hidden entry alone does not move", 1, 1, 3,
            { &L::lineDown, &L::pageDown, &L::toEnd, &L::jumpDown }, 1, 1 },
        { "an empty list does not move", 0, 0, 3, { &L::lineDown, &L::pageDown, &L::toEnd, &L::jumpDown }, 0, 0 },
        // The settings editor's page down: the highlight a page on, the first row once it passes
        // the last.
        { "a jump down to the last row makes it the first", 10, 0, 3, { &L::jumpDown }, 3, 3 },
        { "a jump down stops on the last entry", 5, 0, 3, { &L::jumpDown, &L::jumpDown }, 3, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollingList list(c.count, c.firstShown);
        list.setLastRow(c.lastRow);
        for (Move move : c.moves)
            (list.*move)();
        EXPECT_EQ(list.top(), c.top);
        EXPECT_EQ(list.highlighted(), c.highlighted);
        EXPECT_EQ(list.highlightRow(), c.highlighted - c.top);
    }
}

// The player view's window: the playing entry on the last row once it lies past the first page,
// going up as well as down.
TEST(ScrollingList, ShowingAnEntryOnTheLastRow)
{
    struct Case {
        int entry;
        int top;
    };
    ScrollingList list(10);
    list.setLastRow(4);
    for (const Case& c : { Case { 0, 0 }, Case { 4, 0 }, Case { 5, 1 }, Case { 9, 5 }, Case { 6, 2 }, Case { 3, 0 },
             Case { -1, 0 } }) {
        SCOPED_TRACE(c.entry);
        list.showOnLastRow(c.entry);
        EXPECT_EQ(list.top(), c.top);
        EXPECT_EQ(list.highlighted(), c.entry);
    }
    // No visible row at all: the window starts one entry after the highlighted one.
    list.setLastRow(-1);
    list.showOnLastRow(3);
    EXPECT_EQ(list.top(), 4);
}

class ScrollingListKeysTest : public ::testing::Test {
protected:
    void SetUp() override { workspace.loadConfig(shippedConfig()); }

    // One poll with J-Down and Y-Key held together, a chord that fires both LineDown and PageDown
    // here, then the keys.
    bool followBoth(ScrollingList& list, ScrollingList::Asking asking)
    {
        input.binding(Action::LineDown).pairs[1] = { 4, 14 };
        input.binding(Action::PageDown).pairs[1] = { 14, 4 };
        ScriptedButtons script;
        script.hold({ 4, 14 });
        input.poll();
        return list.follow(input, { { Action::LineDown, &L::lineDown }, { Action::PageDown, &L::pageDown } }, asking);
    }

    TempWorkspace workspace;
};

TEST_F(ScrollingListKeysTest, KeysAreAskedUntilOneFiresOrAllOfThem)
{
    ScrollingList once(10, 1);
    once.setLastRow(3);
    EXPECT_TRUE(followBoth(once, L::Asking::UntilOneFires));
    EXPECT_EQ(once.top(), 1);
    EXPECT_EQ(once.highlighted(), 2);

    ScrollingList all(10, 1);
    all.setLastRow(3);
    EXPECT_TRUE(followBoth(all, L::Asking::All));
    EXPECT_EQ(all.top(), 4);
    EXPECT_EQ(all.highlighted(), 5);

    // A key that fires in a list with nothing to move still counts: the screen redraws.
    ScrollingList empty(0);
    EXPECT_TRUE(followBoth(empty, L::Asking::All));

    ScriptedButtons script;
    script.idle();
    input.poll();
    EXPECT_FALSE(all.follow(input, { { Action::LineDown, &L::lineDown } }, L::Asking::All));
    EXPECT_EQ(all.highlighted(), 5);
}

}
