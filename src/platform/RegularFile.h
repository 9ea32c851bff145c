#pragma once

#include <minizip/unzip.h>

#include <cstdio>
#include <string>

// Documents, archives, language files, pictures and fonts are read only when they are regular
// files (or links to one). A named pipe or a device named like a document would otherwise make
// the open or the first read wait for ever (a pipe waits for a writer), so they are refused at
// the open itself, without blocking and without a gap between a check and the open.

// Whether the file can be opened for reading and is a regular file (or a link to one); for a path
// into a ".zip" archive, whether the archive can.
bool fileExists(const std::string& path);

// Whether the path names a folder (or a link to one).
bool isFolderPath(const std::string& path);

// Opens the file for reading; returns its descriptor, or -1 when it cannot be opened or is not a
// regular file.
int openRegularFile(const std::string& path);

// The same as a binary read stream; null when the file cannot be opened or is not regular.
FILE* openRegularStream(const std::string& path);

// Opens a ZIP archive as unzOpen does, but only when it is a regular file.
unzFile openArchive(const std::string& path);
