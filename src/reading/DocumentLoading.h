#pragma once

#include <string>

// Whether the file can be opened for reading and is a regular file (or a link to one); for a path
// into a ".zip" archive, whether the archive can.
bool fileExists(const std::string& path);

// Reads the document named by CurrentFile into the global document's lines, behind the
// "Loading" box.
void loadDocument();

// Tells whether a document path names a member of a ZIP archive (the path contains ".zip" in any
// letter case) and, if so, where the archive ends and the member begins. The archive is the path
// up to the first component that ends in ".zip" (any letter case) and is an existing file, so that
// members stored in folders inside the archive can be named ("books/tales.zip/part1/ch1.txt");
// when no such component exists, the archive is the part before the last "/". For a plain file
// the result is false and archive and member are left empty.
bool splitArchivePath(const std::string& path, std::string& archive, std::string& member);
