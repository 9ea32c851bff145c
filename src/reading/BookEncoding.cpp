#include "reading/BookEncoding.h"

#include "platform/BookFiles.h"
#include "platform/StoredFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* EncodingExtension = ".tec";

// No name of the list is longer than this; a longer file is no choice of ours.
constexpr size_t MostFileBytes = 64;

bool isSelectable(const std::string& encoding)
{
    const std::vector<std::string>& names = selectableEncodings();
    return std::find(names.begin(), names.end(), encoding) != names.end();
}

}

const std::vector<std::string>& selectableEncodings()
{
    static const std::vector<std::string> names = {
        "UTF-8", "UTF-16LE", "UTF-16BE",
        "WINDOWS-1250", "WINDOWS-1251", "WINDOWS-1252", "WINDOWS-1253", "WINDOWS-1254", "WINDOWS-1255",
        "WINDOWS-1256", "WINDOWS-1257", "WINDOWS-1258",
        "ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6", "ISO-8859-7",
        "ISO-8859-8", "ISO-8859-9", "ISO-8859-10", "ISO-8859-11", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15",
        "ISO-8859-16",
        "KOI8-R", "KOI8-U", "IBM866", "MACCYRILLIC", "MACINTOSH", "TIS-620",
        "GB18030", "BIG5", "SHIFT_JIS", "EUC-JP", "EUC-KR", "ISO-2022-JP", "ISO-2022-KR",
    };
    return names;
}

std::string encodingFileName(const std::string& bookPath)
{
    return fileBesideBook(bookPath, EncodingExtension);
}

std::string chosenEncoding(const std::string& bookPath)
{
    const std::string name = encodingFileName(bookPath);
    if (name.empty())
        return std::string();
    std::string bytes;
    std::string why;
    switch (readStoredFile(name, MostFileBytes, bytes, why)) {
    case StoredRead::Missing:
        return std::string();
    case StoredRead::Refused:
        std::fprintf(stderr, "Not reading the encoding chosen in %s: %s\n", name.c_str(), why.c_str());
        return std::string();
    case StoredRead::Read:
        break;
    }
    // The name, with or without its line feed (a file edited by hand may have a CR LF).
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.pop_back();
    if (!isSelectable(bytes)) {
        std::fprintf(stderr, "Not reading the encoding chosen in %s: it names no encoding of the list\n",
            name.c_str());
        return std::string();
    }
    return bytes;
}

bool storeChosenEncoding(const std::string& bookPath, const std::string& encoding)
{
    const std::string name = encodingFileName(bookPath);
    if (name.empty()) {
        std::fprintf(stderr, "Couldn't keep the encoding of %s: no file can be named after it\n", bookPath.c_str());
        return false;
    }
    struct stat info;
    const bool present = ::lstat(name.c_str(), &info) == 0;
    // Only a file this program may have written is replaced or removed: a link, a folder, a file
    // with other names or a large file under the name stays as it is.
    if (present && (!S_ISREG(info.st_mode) || hasOtherNames(info) || info.st_size > static_cast<off_t>(MostFileBytes))) {
        std::fprintf(stderr, "Couldn't keep the encoding in %s: something else lies under that name\n", name.c_str());
        return false;
    }
    if (encoding.empty()) {
        if (!present)
            return true;
        if (::unlink(name.c_str()) != 0) {
            std::fprintf(stderr, "Couldn't remove %s: %s\n", name.c_str(), std::strerror(errno));
            return false;
        }
        flushFolderOf(name);
        return true;
    }
    if (replaceFile(name, encoding + "\n", 0666, present ? &info : nullptr) != Replacement::Done) {
        std::fprintf(stderr, "Couldn't keep the encoding in %s: %s\n", name.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}
