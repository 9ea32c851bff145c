#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

// Helpers for the small files the program stores (the reading place, lumora.cfg), which must
// survive a power cut at any moment without flushing every file system of the device.

// How a replacement of a file ended.
enum class Replacement {
    Done,            // the file holds the new bytes, durably
    NoTemporaryFile, // nothing was changed: no temporary file could be made beside it
    Failed,          // nothing was changed: writing, flushing or renaming the temporary file failed
};

// Replaces the file named by one holding these bytes, so that a power cut at any moment leaves
// either the old file or the new one, never an empty or partial file: the bytes go to a new
// temporary file beside it (see createTemporaryBeside), which is flushed to the storage, closed,
// renamed over the name, and then the folder is flushed, which makes the new name durable. The
// temporary file is closed before it is used under its new name: some file systems (FAT through
// FUSE among them) lose what is written through a file opened under the old name.
//
// A new file gets the mode less the process's file creation mask. When replaced is given (the
// file that is being replaced), the new file gets exactly the mode, and that file's owner where
// the process may give it away. On failure errno tells why, and the temporary file is removed
// again.
Replacement replaceFile(const std::string& name, std::string_view bytes, mode_t mode, const struct stat* replaced);

// Whether the file has more names than the one it was opened by (hard links): writing into it
// would change the file under every other name too, a file of the user's that is only named like
// ours. Files that are written in place are refused then, as symbolic links are.
inline bool hasOtherNames(const struct stat& info)
{
    return info.st_nlink > 1;
}

// How reading a small stored file ended.
enum class StoredRead {
    Read,    // bytes holds the whole file
    Missing, // nothing lies under the name
    Refused, // something lies there that is not read; why tells what
};

// Reads a small file the program stored beside a book (a list of bookmarks, a choice of encoding)
// whole. It is opened without following a symbolic link in its last part and without waiting on a
// pipe, and read only when it is a regular file with no other name (see hasOtherNames) of at most
// mostBytes bytes: a link or a file planted under the name is never read, nor can it make the
// program wait or hold a huge file in memory.
StoredRead readStoredFile(const std::string& name, size_t mostBytes, std::string& bytes, std::string& why);

// Creates a new, empty temporary file beside the file named, under a name nobody else has: the
// file's name, a dot, random letters and ".tmp", created with O_EXCL so that no file that already
// exists (a file of the user's, a link) is ever opened. Returns its descriptor (write-only,
// closed on exec) and its name, or -1 with errno set. Only the caller may remove it again.
int createTemporaryBeside(const std::string& name, mode_t mode, std::string& temporary);

// Makes a change of the folder holding this path (a file made, renamed or removed in it) durable.
// False when the folder cannot be opened or flushed.
bool flushFolderOf(const std::string& path);
