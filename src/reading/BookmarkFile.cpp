#include "reading/BookmarkFile.h"

#include "platform/BookFiles.h"
#include "platform/StoredFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* BookmarkExtension = ".tbm";

// A bookmark file is opened without following a symbolic link in its last part and without
// waiting on a pipe: a link or a pipe planted beside a book is refused at the open itself.
constexpr int BookmarkOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

void reportNotKept(const std::string& name, const char* why)
{
    std::fprintf(stderr, "Not keeping bookmarks in %s: %s\n", name.c_str(), why);
}

void reportStoreFailure(const std::string& name, int error)
{
    std::fprintf(stderr, "Couldn't store the bookmarks in %s: %s\n", name.c_str(), std::strerror(error));
}

// Reads at most limit + 1 bytes, so that a file that grew past the limit since it was looked at
// shows it. False when reading fails.
bool readBounded(int fd, size_t limit, std::string& bytes)
{
    bytes.resize(limit + 1);
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, &bytes[got], bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return true;
}

}

std::string bookmarkFileName(const std::string& documentPath)
{
    return fileBesideBook(documentPath, BookmarkExtension);
}

std::optional<BookmarkList> loadBookmarks(const std::string& documentPath)
{
    const std::string name = bookmarkFileName(documentPath);
    if (name.empty()) {
        std::fprintf(stderr, "Not keeping bookmarks for %s: its bookmark file would be the book itself\n",
            documentPath.c_str());
        return std::nullopt;
    }
    const int fd = ::open(name.c_str(), BookmarkOpenFlags);
    if (fd < 0) {
        if (errno == ENOENT)
            return BookmarkList();
        if (errno == ELOOP)
            reportNotKept(name, "it is a symbolic link");
        else
            reportNotKept(name, std::strerror(errno));
        return std::nullopt;
    }

    const char* why = nullptr;
    std::string bytes;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        why = "it is no regular file";
    else if (info.st_size > static_cast<off_t>(BookmarkList::MaxFileBytes))
        why = "it is larger than any list of bookmarks";
    else if (hasOtherNames(info))
        why = "it has other names (hard links)";
    else if (!readBounded(fd, BookmarkList::MaxFileBytes, bytes))
        why = "it cannot be read";
    else if (bytes.size() > BookmarkList::MaxFileBytes)
        why = "it is larger than any list of bookmarks";
    ::close(fd);

    std::optional<BookmarkList> list;
    if (!why) {
        list = BookmarkList::fromText(bytes);
        if (!list)
            why = "it is no list of bookmarks (damaged)";
    }
    if (why)
        reportNotKept(name, why);
    return list;
}

bool storeBookmarks(const std::string& documentPath, const BookmarkList& list)
{
    const std::string name = bookmarkFileName(documentPath);
    if (name.empty())
        return false;
    if (list.empty()) {
        // No bookmarks, no file: removing the name leaves either the old list or none.
        if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
            reportStoreFailure(name, errno);
            return false;
        }
        flushFolderOf(name);
        return true;
    }
    if (replaceFile(name, list.text(), 0666, nullptr) != Replacement::Done) {
        reportStoreFailure(name, errno);
        return false;
    }
    return true;
}

bool keepBookmark(const std::string& documentPath, const Bookmark& bookmark)
{
    std::optional<BookmarkList> list = loadBookmarks(documentPath);
    if (!list)
        return false;
    switch (list->add(bookmark)) {
    case BookmarkAdded::Added:
        return storeBookmarks(documentPath, *list);
    case BookmarkAdded::AlreadyKept:
        return false;
    case BookmarkAdded::ListFull:
        std::fprintf(stderr, "Not adding a bookmark to %s: it holds %zu already, the most it can\n",
            bookmarkFileName(documentPath).c_str(), BookmarkList::MaxCount);
        return false;
    }
    return false;
}
