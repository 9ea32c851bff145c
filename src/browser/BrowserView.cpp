// The full-screen chooser over a listing: a title bar naming the current folder or archive, a
// framed list with a highlight, and the walk down into folders and archives and back up with "..",
// never above the folder it started in.

#include "browser/FileBrowser.h"

#include "display/Display.h"
#include "display/ScrollingList.h"
#include "input/Input.h"
#include "platform/ArchivePath.h"
#include "platform/RegularFile.h"

#include <algorithm>

namespace {

enum class Chooses { File, Folder };

// One call of a view. Entry 0 of every listing is ".", which is never shown or chosen, so the
// first visible entry has index 1.
class BrowserScreen {
public:
    BrowserScreen(FileBrowser& browser, Chooses chooses, const std::string& startPath)
        : m_browser(browser)
        , m_display(browser.display)
        , m_chooses(chooses)
        , m_startPath(startPath)
        , m_currentPath(startPath)
    {
    }

    int run(std::string& path);

private:
    void list(FileBrowser::InArchive inArchive);
    void draw();
    int computeLastRow() const;
    // Acts on the highlighted entry. Returns true when an entry was chosen.
    bool select();
    void goUpOrInto(const std::string& name);

    FileBrowser& m_browser;
    Display& m_display;
    const Chooses m_chooses;
    const std::string m_startPath;
    std::string m_currentPath;
    // Entry 0, ".", is never shown: the first shown entry is 1.
    ScrollingList m_list { 0, 1 };
    bool m_redraw = true;
};

void BrowserScreen::list(FileBrowser::InArchive inArchive)
{
    if (m_chooses == Chooses::Folder)
        m_browser.listFolders(m_currentPath);
    else
        m_browser.listEntries(m_currentPath, inArchive);
    m_list.reset(m_browser.entryCount());
    m_redraw = true;
}

// The rows below the title bar and frame that fit the logical height: rows 0 .. lastRow. A font so
// large that no row fits (the division gives zero or less) still gets one row, so that the
// highlight and the first visible entry stay inside the listing and every movement ends.
int BrowserScreen::computeLastRow() const
{
    const int rowHeight = m_display.menuLineHeight;
    if (rowHeight <= 0)
        return 0;
    return std::max((m_display.logicalHeight - 52) / rowHeight, 0);
}

void BrowserScreen::draw()
{
    m_list.setLastRow(computeLastRow());
    Display& d = m_display;
    const int W = d.logicalWidth;
    const int H = d.logicalHeight;
    const int Hm = d.menuLineHeight;
    d.clear();
    d.fillRoundRect(2, 2, W - 6, Hm, 3, d.StatBarBG);
    d.drawTextClipped(4, 2, W - 6, Hm, m_currentPath, d.menuFont);
    d.fillRoundRect(2, Hm + 8, W - 6, H - 32, 4, d.MainFG);
    d.fillRoundRect(3, Hm + 9, W - 8, H - 34, 4, d.MainBG);
    d.fillRect(4, (m_list.highlightRow() + 1) * Hm + 10, W - 10, Hm, d.MenuHiBG);
    for (int row = 0; row <= m_list.lastRow(); ++row) {
        const int index = m_list.entryOnRow(row);
        if (index >= m_list.count())
            break;
        const size_t at = static_cast<size_t>(index);
        const std::string& name = m_browser.names[at];
        const std::string text = m_browser.isFolder[at] == 1 ? "[" + name + "]" : name;
        d.drawTextClipped(6, row * Hm + Hm + 10, W - 12, Hm, text, d.menuFont);
    }
    d.present();
}

// ".." leaves the current folder or archive for the one that holds it, except at the start folder,
// which is listed again. Any other name is joined to the current path with "/".
void BrowserScreen::goUpOrInto(const std::string& name)
{
    if (name == "..") {
        if (m_currentPath != m_startPath) {
            const size_t slash = m_currentPath.rfind('/');
            if (slash != std::string::npos)
                m_currentPath.erase(slash);
        }
    } else {
        m_currentPath += "/" + name;
    }
}

bool BrowserScreen::select()
{
    const int index = m_list.highlighted();
    if (m_list.count() < 2 || index < 1 || index >= m_list.count())
        return false;
    const std::string name = m_browser.names[static_cast<size_t>(index)];
    goUpOrInto(name);
    if (m_chooses == Chooses::Folder) {
        if (m_currentPath.find("<Select>") != std::string::npos)
            return true;
        list(FileBrowser::InArchive::No);
        return false;
    }
    if (m_currentPath.find("<None>") == std::string::npos && isFolderPath(m_currentPath)) {
        list(FileBrowser::InArchive::No);
        return false;
    }
    if (endsWithZipExtension(name)) {
        list(FileBrowser::InArchive::Yes);
        return false;
    }
    return true;
}

int BrowserScreen::run(std::string& path)
{
    list(FileBrowser::InArchive::No);
    Input& in = m_display.input;
    for (;;) {
        if (m_redraw)
            draw();
        in.poll();
        // The movements, the first that fires moving the list; paging moves by lastRow, one less
        // than the number of visible rows.
        using L = ScrollingList;
        if (m_list.follow(in,
                { { Action::LineUp, &L::lineUp }, { Action::LineDown, &L::lineDown }, { Action::PageUp, &L::pageUp },
                    { Action::PageDown, &L::pageDown }, { Action::GoStart, &L::toStart },
                    { Action::GoEnd, &L::toEnd } },
                L::Asking::UntilOneFires)) {
            m_redraw = true;
            continue;
        }
        if (in.triggered(Action::Select)) {
            m_redraw = true;
            if (select()) {
                path = m_currentPath;
                return 1;
            }
        } else if (in.triggered(Action::Exit)) {
            return 0;
        } else if (in.triggered(Action::Menu)) {
            return 2;
        } else {
            m_redraw = false;
        }
    }
}

}

int FileBrowser::browseFiles(std::string& path)
{
    BrowserScreen screen(*this, Chooses::File, path);
    return screen.run(path);
}

int FileBrowser::browseFolders(std::string& path)
{
    BrowserScreen screen(*this, Chooses::Folder, path);
    return screen.run(path);
}
