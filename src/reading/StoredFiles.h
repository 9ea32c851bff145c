#pragma once

#include <string>
#include <sys/types.h>

// Helpers for the small files the program stores (the reading place, lumora.cfg), which must
// survive a power cut at any moment without flushing every file system of the device.

// Creates a new, empty temporary file beside the file named, under a name nobody else has: the
// file's name, a dot, random letters and ".tmp", created with O_EXCL so that no file that already
// exists (a file of the user's, a link) is ever opened. Returns its descriptor (write-only,
// closed on exec) and its name, or -1 with errno set. Only the caller may remove it again.
int createTemporaryBeside(const std::string& name, mode_t mode, std::string& temporary);

// Makes a change of the folder holding this path (a file made, renamed or removed in it) durable.
// False when the folder cannot be opened or flushed.
bool flushFolderOf(const std::string& path);
