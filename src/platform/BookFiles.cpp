#include "platform/BookFiles.h"

#include "platform/ArchivePath.h"

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// The path without the extension of its last component (from that component's last ".").
std::string withoutOwnExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < nameStart ? path : path.substr(0, dot);
}

// A member's file: the path cut at its last "." (which lies in or after the ".zip" of its
// archive), then moved to the archive's folder if the name still holds ".zip".
std::string besideArchive(const std::string& memberPath, std::string_view extension)
{
    const size_t dot = memberPath.rfind('.');
    std::string name = memberPath.substr(0, dot);
    name += extension;
    const size_t zip = findZipExtension(name);
    if (zip == std::string::npos)
        return name;
    const size_t folderEnd = name.rfind('/', zip);
    const size_t lastSlash = name.rfind('/');
    const std::string ownPart = lastSlash == std::string::npos ? name : name.substr(lastSlash + 1);
    return folderEnd == std::string::npos ? ownPart : name.substr(0, folderEnd) + "/" + ownPart;
}

}

std::string fileBesideBook(const std::string& bookPath, std::string_view extension)
{
    if (bookPath.empty())
        return std::string();

    const std::string name = containsZipExtension(bookPath) ? besideArchive(bookPath, extension)
                                                            : withoutOwnExtension(bookPath) + std::string(extension);

    // Never the book, its archive or a folder on its path. Memory cards use file systems that
    // ignore letter case, where NOTES.TXT.tlb is the book NOTES.TXT.TLB itself, so names are
    // compared without regard to case.
    if (sameIgnoringCase(name, bookPath)
        || (bookPath.size() > name.size() && bookPath[name.size()] == '/'
            && sameIgnoringCase(name, std::string_view(bookPath).substr(0, name.size()))))
        return std::string();
    return name;
}
