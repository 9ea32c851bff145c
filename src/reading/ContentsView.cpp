#include "reading/ContentsView.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "reading/ChapterFinder.h"
#include "reading/ListScreen.h"
#include "reading/PageComposition.h"

#include <string>
#include <utility>

namespace {

// The chapter that holds the page top: the last whose heading lies at or before it, or the next
// one when its heading, inside a paragraph, stands on the page's first row.
int chapterOfPage(const std::vector<Chapter>& chapters, const TextPos& top)
{
    int current = chapterHolding(chapters, document.lines, top);
    const size_t next = static_cast<size_t>(current + 1);
    if (current >= 0 && next < chapters.size() && chapters[next].place.offset > 0) {
        const TextPos row = rowHoldingPlace(chapters[next].place);
        if (row.line < top.line || (row.line == top.line && row.offset <= top.offset))
            ++current;
    }
    return current;
}

}

std::optional<TextPos> ContentsView::run(const std::vector<Chapter>& chapters, const TextPos& pageTop)
{
    std::vector<std::string> titles;
    titles.reserve(chapters.size());
    for (const Chapter& chapter : chapters)
        titles.push_back(chapter.title);
    ListScreen list(display.labels[ReadingMenuLabels + 1], display.labels[NoChaptersLabel], std::move(titles));
    const int current = chapterOfPage(chapters, pageTop);
    if (current > 0)
        list.highlight(current);
    const ListScreen::Result result = list.run();
    if (result.outcome != ListScreen::Outcome::Chosen)
        return std::nullopt;
    return rowHoldingPlace(chapters[static_cast<size_t>(result.entry)].place);
}
