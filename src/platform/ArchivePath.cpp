#include "platform/ArchivePath.h"

#include <sys/stat.h>

namespace {

constexpr std::string_view ZipExtension = ".zip";

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isZipExtensionAt(std::string_view text, size_t at)
{
    for (size_t i = 0; i < ZipExtension.size(); ++i)
        if (lowerAscii(text[at + i]) != ZipExtension[i])
            return false;
    return true;
}

bool isExistingFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}

size_t findZipExtension(std::string_view text)
{
    for (size_t at = 0; at + ZipExtension.size() <= text.size(); ++at)
        if (isZipExtensionAt(text, at))
            return at;
    return std::string_view::npos;
}

bool endsWithZipExtension(std::string_view text)
{
    return text.size() >= ZipExtension.size() && isZipExtensionAt(text, text.size() - ZipExtension.size());
}

bool splitArchivePath(const std::string& path, std::string& archive, std::string& member)
{
    archive.clear();
    member.clear();
    if (!containsZipExtension(path))
        return false;
    // The first component that ends in ".zip" and is a file, not a folder, is the archive:
    // below a file the path cannot go on in the file system, so the rest names the member.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string head = path.substr(0, slash);
        if (endsWithZipExtension(head) && isExistingFile(head)) {
            archive = head;
            member = path.substr(slash + 1);
            return true;
        }
    }
    size_t last = path.rfind('/');
    if (last == std::string::npos) {
        archive = path;
        return true;
    }
    archive = path.substr(0, last);
    member = path.substr(last + 1);
    return true;
}
