#pragma once

#include <string>
#include <vector>

class Display;

// One listing of a folder's or an archive's entries, and the chooser screens over it.
class FileBrowser {
public:
    explicit FileBrowser(Display& display);

    // Appends the lower-cased text to the filters; a name matches when it contains a filter.
    void addFilter(const std::string& text);

    // Document mode (inArchive No): sub-folders, archives and matching files of a folder.
    // Archive mode (inArchive Yes): matching members of a ZIP archive.
    enum class InArchive { No, Yes };
    void listEntries(const std::string& path, InArchive inArchive);
    // All sub-folders of a folder in the order the system delivers them, then "<Select>".
    void listFolders(const std::string& path);
    // The matching files of a folder, sorted, after ".".
    void listFiles(const std::string& path);

    int entryCount() const { return static_cast<int>(names.size()); }
    std::string entryName(int index) const { return names[static_cast<size_t>(index)]; }

    // The chooser screens. Results: 1 an entry was chosen (path holds it), 0 left with Exit,
    // 2 the menu was asked for.
    int browseFiles(std::string& path);
    int browseFolders(std::string& path);

    std::vector<std::string> names;
    std::vector<unsigned char> isFolder;
    std::vector<std::string> filters;
    Display& display;
    bool offerNone = false;

private:
    bool matchesFilter(const std::string& name) const;
    void clearListing();
    void collectFolderEntries(const std::string& path, std::vector<std::string>& candidates) const;
    void collectArchiveMembers(const std::string& path, std::vector<std::string>& candidates) const;
    void sortAndSplit(std::vector<std::string>& candidates);
};
