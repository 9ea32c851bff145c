#pragma once

// A book inside a ZIP archive is named by the archive's path, a "/" and the member's name inside
// it: "books/tales.zip/story.txt". Any path that holds ".zip" in any letter case is read so.

#include <cstddef>
#include <string>
#include <string_view>

// The position of the first ".zip" in the text, in any letter case, or npos.
size_t findZipExtension(std::string_view text);

// Whether the text ends in ".zip", in any letter case.
bool endsWithZipExtension(std::string_view text);

// Whether the text holds ".zip" anywhere, in any letter case.
inline bool containsZipExtension(std::string_view text) { return findZipExtension(text) != std::string_view::npos; }

// Tells whether a document path names a member of a ZIP archive (the path contains ".zip" in any
// letter case) and, if so, where the archive ends and the member begins. The archive is the path
// up to the first component that ends in ".zip" (any letter case) and is an existing file, so that
// members stored in folders inside the archive can be named ("books/tales.zip/part1/ch1.txt");
// when no such component exists, the archive is the part before the last "/". For a plain file
// the result is false and archive and member are left empty.
bool splitArchivePath(const std::string& path, std::string& archive, std::string& member);
