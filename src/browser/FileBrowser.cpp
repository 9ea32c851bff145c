#include "browser/FileBrowser.h"

#include "platform/ArchivePath.h"
#include "platform/RegularFile.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

// Folder positions, inode numbers and file sizes in the C library's 64-bit form on every processor
// (CMakeLists.txt asks for it): on a 32-bit one a folder holding an entry that does not fit the
// 32-bit fields would end its listing at that entry.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "build with _FILE_OFFSET_BITS=64");

namespace {

// Names are compared byte by byte as unsigned values; of two names that agree up to the length of
// the shorter one, the shorter comes first.
bool byteOrder(const std::string& a, const std::string& b)
{
    const size_t common = std::min(a.size(), b.size());
    const int order = std::memcmp(a.data(), b.data(), common);
    if (order != 0)
        return order < 0;
    return a.size() < b.size();
}

std::string lowerCased(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Moves the first element equal to the given text to the front, keeping the others in order.
void moveToFront(std::vector<std::string>& list, const std::string& text)
{
    auto found = std::find(list.begin(), list.end(), text);
    if (found != list.end() && found != list.begin())
        std::rotate(list.begin(), found, found + 1);
}

// Reads the names of a folder's entries in the order the system delivers them, "." and ".."
// included. A folder that cannot be opened gives no names.
std::vector<std::string> folderEntries(const std::string& path)
{
    std::vector<std::string> entries;
    DIR* folder = opendir(path.c_str());
    if (!folder)
        return entries;
    while (const dirent* entry = readdir(folder))
        entries.emplace_back(entry->d_name);
    closedir(folder);
    return entries;
}

// Archive member names are read into a buffer of this size; a longer name is cut so that the
// last byte always stays free for the terminating zero.
constexpr size_t MemberNameBuffer = 256;

}

FileBrowser::FileBrowser(Display& displayObject)
    : display(displayObject)
{
}

void FileBrowser::addFilter(const std::string& text)
{
    filters.push_back(lowerCased(text));
}

bool FileBrowser::matchesFilter(const std::string& name) const
{
    for (const std::string& filter : filters)
        if (name.find(filter) != std::string::npos)
            return true;
    return false;
}

void FileBrowser::clearListing()
{
    names.clear();
    isFolder.clear();
}

// Candidates carry a one-byte class prefix: "0" for entries that open as a further level, "1" for
// plain entries. Sorting them puts every folder and archive before every file; the prefix then
// becomes the folder flag. "." always stands first, although a name such as "(old)" sorts before it.
void FileBrowser::sortAndSplit(std::vector<std::string>& candidates)
{
    std::sort(candidates.begin(), candidates.end(), byteOrder);
    moveToFront(candidates, "0.");
    for (const std::string& candidate : candidates) {
        isFolder.push_back(candidate[0] == '0' ? 1 : 0);
        names.push_back(candidate.substr(1));
    }
    if (offerNone) {
        names.emplace_back("<None>");
        isFolder.push_back(0);
    }
}

void FileBrowser::listEntries(const std::string& path, InArchive inArchive)
{
    clearListing();
    std::vector<std::string> candidates;
    if (inArchive == InArchive::Yes)
        collectArchiveMembers(path, candidates);
    else
        collectFolderEntries(path, candidates);
    sortAndSplit(candidates);
}

// A name that contains a filter is a file, or an archive when it ends in ".zip"; the filter test
// comes first, so a folder named "old.txt" is listed as a file. Any other name is listed only when
// it is a folder.
void FileBrowser::collectFolderEntries(const std::string& path, std::vector<std::string>& candidates) const
{
    for (const std::string& name : folderEntries(path)) {
        const std::string lower = lowerCased(name);
        if (matchesFilter(lower))
            candidates.push_back((endsWithZipExtension(name) ? "0" : "1") + name);
        else if (isFolderPath(path + "/" + name))
            candidates.push_back("0" + name);
    }
}

// Members are listed flat under their full name inside the archive, matched as stored (not
// lower-cased); members whose names contain ".zip" anywhere are never offered. An archive that
// cannot be opened, or is not a regular file (a pipe named like an archive would make the open
// wait for ever), gives no candidates at all, not even "." and "..".
void FileBrowser::collectArchiveMembers(const std::string& path, std::vector<std::string>& candidates) const
{
    unzFile archive = openArchive(path);
    if (!archive)
        return;
    unz_global_info global {};
    const bool readable = unzGetGlobalInfo(archive, &global) == UNZ_OK;
    const bool positioned = readable && unzGoToFirstFile(archive) == UNZ_OK;
    candidates.push_back("0.");
    candidates.push_back("0..");
    for (uLong entry = 0; positioned && entry < global.number_entry; ++entry) {
        // minizip leaves a name that fills the whole size given to it without its terminating
        // zero, so it is given one byte less than the buffer holds.
        char name[MemberNameBuffer] = {};
        unz_file_info info {};
        if (unzGetCurrentFileInfo(archive, &info, name, MemberNameBuffer - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        const std::string member(name);
        if (matchesFilter(member) && member.find(".zip") == std::string::npos)
            candidates.push_back("1" + member);
        if (unzGoToNextFile(archive) != UNZ_OK)
            break;
    }
    unzClose(archive);
}

void FileBrowser::listFolders(const std::string& path)
{
    clearListing();
    for (const std::string& name : folderEntries(path))
        if (isFolderPath(path + "/" + name))
            names.push_back(name);
    moveToFront(names, ".");
    isFolder.assign(names.size(), 1);
    names.emplace_back("<Select>");
    isFolder.push_back(0);
}

// No status query is made: anything whose name contains a filter is listed, folders included.
void FileBrowser::listFiles(const std::string& path)
{
    clearListing();
    names.emplace_back(".");
    for (const std::string& name : folderEntries(path))
        if (matchesFilter(lowerCased(name)))
            names.push_back(name);
    std::sort(names.begin(), names.end(), byteOrder);
    moveToFront(names, ".");
    isFolder.assign(names.size(), 0);
}
