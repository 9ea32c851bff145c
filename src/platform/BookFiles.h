#pragma once

#include <string>
#include <string_view>

// The name of a file kept beside a book and named after it (its reading place, "<book>.tlb"),
// formed from the book's path:
//
// - a plain book: the extension of its own name, from the last "." of the path's last component,
//   is replaced by the given one; a name without a "." simply gets it appended, and the folders
//   above it keep their names whatever "." they hold ("my.books/README" gives
//   "my.books/README.tlb");
// - a member of a ".zip" archive: everything from the last "." of the whole path is replaced by
//   the extension (for a member without an extension, that is the "." of ".zip"), and the file
//   lies in the archive's folder under the last part of that name (the working folder for an
//   archive named without a folder): "books/tales.zip/story.txt" gives "books/story.tlb", and
//   "books/tales.zip/README" gives "books/tales.tlb".
//
// Returns an empty name when the name formed would be the book itself, its archive or one of its
// folders, in any letter case, so that writing the file would destroy something else.
std::string fileBesideBook(const std::string& bookPath, std::string_view extension);
