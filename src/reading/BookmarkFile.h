#pragma once

#include "reading/BookmarkList.h"

#include <optional>
#include <string>

// The bookmarks of a book are kept beside it, named after it with the extension ".tbm" (see
// fileBesideBook): "books/story.txt" keeps them in "books/story.tbm", the member
// "books/tales.zip/story.txt" in "books/story.tbm" beside its archive. Empty when the name formed
// would be the book itself, its archive or one of its folders.
std::string bookmarkFileName(const std::string& documentPath);

// The book's bookmarks as stored: an empty list when there is no file. Whatever lies under the
// name and is no bookmark file (a symbolic link, a folder, a pipe or a device, a file with other
// names, a file larger than any list, a file that is not exactly a stored list) is not read, and
// one line on the error stream says why; so is a book that can have no such file. The book's
// bookmarks cannot be kept then (nullopt), and that file is never replaced: it was not written
// by this program, so it may be a file of the user's.
std::optional<BookmarkList> loadBookmarks(const std::string& documentPath);

// Stores the list beside the book so that a power cut at any moment leaves the old list or the
// new one: a new file is written beside it, flushed and renamed over the name, and the folder is
// flushed. An empty list removes the file. A store that fails (read-only or full storage) leaves
// the old file and says so in one line on the error stream; returns whether the list was stored.
bool storeBookmarks(const std::string& documentPath, const BookmarkList& list);

// Adds the bookmark to the book's stored list: loaded, added and stored again. A full list takes
// no more, which one line on the error stream says. Returns whether the list changed.
bool keepBookmark(const std::string& documentPath, const Bookmark& bookmark);
