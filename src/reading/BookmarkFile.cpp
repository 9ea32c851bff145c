/*
 * Loads, stores and extends the bookmark list kept in a file beside a book. Adding a bookmark is a
 * full round trip: the stored list is loaded, changed in memory and written back whole. A load
 * that yields nullopt ends that trip before anything is written, which is what protects a file
 * that could not be read as a list.
 */
#include "reading/BookmarkFile.h"

#include "platform/BookFiles.h"
#include "platform/StoredFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char* BookmarkExtension = ".tbm";

void reportNotKept(const std::string& name, const char* why)
{
    std::fprintf(stderr, "Not keeping bookmarks in %s: %s\n", name.c_str(), why);
}

void reportStoreFailure(const std::string& name, int error)
{
    std::fprintf(stderr, "Couldn't store the bookmarks in %s: %s\n", name.c_str(), std::strerror(error));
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
    // Read only from a regular file of one name and at most the size of a full list, opened
    // without following a link or waiting on a pipe (readStoredFile).
    std::string bytes;
    std::string why;
    switch (readStoredFile(name, BookmarkList::MaxFileBytes, bytes, why)) {
    case StoredRead::Missing:
        // A missing file is an empty list, not a failure, so that a book's first bookmark can be
        // added.
        return BookmarkList();
    case StoredRead::Refused:
        reportNotKept(name, why.c_str());
        return std::nullopt;
    case StoredRead::Read:
        break;
    }
    std::optional<BookmarkList> list = BookmarkList::fromText(bytes);
    if (!list)
        reportNotKept(name, "it is no list of bookmarks (damaged)");
    return list;
}

// What lies under the name is not examined here, so the list should come from a loadBookmarks that
// succeeded, as in keepBookmark.
bool storeBookmarks(const std::string& documentPath, const BookmarkList& list)
{
    const std::string name = bookmarkFileName(documentPath);
    if (name.empty())
        return false;
    // ENOENT counts as success, because the file is then already absent.
    if (list.empty()) {
        // No bookmarks, no file: removing the name leaves either the old list or none.
        if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
            reportStoreFailure(name, errno);
            return false;
        }
        flushFolderOf(name);
        return true;
    }
    // With no replaced file given, the new file takes its mode from 0666 and the process's mask,
    // not from the old file.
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
        // A bookmark with the same top is already stored, so the file is not rewritten.
        return false;
    case BookmarkAdded::ListFull:
        std::fprintf(stderr, "Not adding a bookmark to %s: it holds %zu already, the most it can\n",
            bookmarkFileName(documentPath).c_str(), BookmarkList::MaxCount);
        return false;
    }
    return false;
}
