// The full-screen chooser over a listing: a title bar naming the current folder or archive, a
// framed list with a highlight, and the walk down into folders and archives and back up with "..",
// never above the folder it started in.

#include "browser/FileBrowser.h"

#include "display/Display.h"
#include "input/Input.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace {

enum class Chooses { File, Folder };

bool isFolderPath(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool endsWithZip(const std::string& name)
{
    static const char tail[] = ".zip";
    const size_t length = sizeof tail - 1;
    if (name.size() < length)
        return false;
    for (size_t k = 0; k < length; ++k)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - length + k])) != tail[k])
            return false;
    return true;
}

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
    bool handleMovement();
    // Acts on the highlighted entry. Returns true when an entry was chosen.
    bool select();
    void goUpOrInto(const std::string& name);

    FileBrowser& m_browser;
    Display& m_display;
    const Chooses m_chooses;
    const std::string m_startPath;
    std::string m_currentPath;
    int m_topIndex = 1;
    int m_highlightRow = 0;
    int m_count = 0;
    int m_lastRow = 0;
    bool m_redraw = true;
};

void BrowserScreen::list(FileBrowser::InArchive inArchive)
{
    if (m_chooses == Chooses::Folder)
        m_browser.listFolders(m_currentPath);
    else
        m_browser.listEntries(m_currentPath, inArchive);
    m_count = m_browser.entryCount();
    m_topIndex = 1;
    m_highlightRow = 0;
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
    m_lastRow = computeLastRow();
    Display& d = m_display;
    const int W = d.logicalWidth;
    const int H = d.logicalHeight;
    const int Hm = d.menuLineHeight;
    d.clear();
    d.fillRoundRect(2, 2, W - 6, Hm, 3, d.StatBarBG);
    d.drawTextClipped(4, 2, W - 6, Hm, m_currentPath, d.menuFont);
    d.fillRoundRect(2, Hm + 8, W - 6, H - 32, 4, d.MainFG);
    d.fillRoundRect(3, Hm + 9, W - 8, H - 34, 4, d.MainBG);
    d.fillRect(4, (m_highlightRow + 1) * Hm + 10, W - 10, Hm, d.MenuHiBG);
    for (int row = 0; row <= m_lastRow; ++row) {
        const int index = m_topIndex + row;
        if (index >= m_count)
            break;
        const size_t at = static_cast<size_t>(index);
        const std::string& name = m_browser.names[at];
        const std::string text = m_browser.isFolder[at] == 1 ? "[" + name + "]" : name;
        d.drawTextClipped(6, row * Hm + Hm + 10, W - 12, Hm, text, d.menuFont);
    }
    d.present();
}

// Moves the highlight and the first visible entry; paging moves by lastRow, one less than the
// number of visible rows. With fewer than two entries nothing is visible and nothing moves.
bool BrowserScreen::handleMovement()
{
    Input& in = m_display.input;
    const int R = m_lastRow;
    const int last = m_count - 1;
    const bool movable = m_count >= 2;
    if (in.triggered(Action::LineUp)) {
        if (movable) {
            if (m_highlightRow > 0)
                --m_highlightRow;
            else if (m_topIndex > 1)
                --m_topIndex;
        }
    } else if (in.triggered(Action::LineDown)) {
        if (movable && m_topIndex + m_highlightRow < last) {
            if (m_highlightRow < R)
                ++m_highlightRow;
            else if (m_topIndex + R < last)
                ++m_topIndex;
        }
    } else if (in.triggered(Action::PageUp)) {
        if (movable)
            m_topIndex = std::max(m_topIndex - R, 1);
    } else if (in.triggered(Action::PageDown)) {
        if (movable) {
            m_topIndex = std::min(m_topIndex + R, last);
            if (m_topIndex + m_highlightRow > last)
                m_highlightRow = last - m_topIndex;
        }
    } else if (in.triggered(Action::GoStart)) {
        if (movable) {
            m_topIndex = 1;
            m_highlightRow = 0;
        }
    } else if (in.triggered(Action::GoEnd)) {
        if (movable) {
            // The last entry stands on the second-last row; with one visible row it stands on it.
            m_topIndex = std::clamp(m_count - R, 1, last);
            m_highlightRow = last - m_topIndex;
        }
    } else {
        return false;
    }
    m_redraw = true;
    return true;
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
    const int index = m_topIndex + m_highlightRow;
    if (m_count < 2 || index < 1 || index >= m_count)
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
    if (endsWithZip(name)) {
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
        if (handleMovement())
            continue;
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
