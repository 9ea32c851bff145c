#pragma once

#include <string>
#include <vector>

// Reads every line of the file, in order, without their line feeds (a final line feed gives no
// further empty line; carriage returns are kept). Returns false, with the list empty, when the
// file cannot be opened or read, or is not a regular file (a pipe or a device is never waited on).
bool readTextLines(const std::string& path, std::vector<std::string>& lines);

// Reads every line of lumora.cfg, in order, without their line feeds (a final line feed gives no
// further empty line). Returns false, with the list empty, when the file cannot be opened.
bool readConfigLines(std::vector<std::string>& lines);

// Replaces lumora.cfg by these lines, each followed by a line feed, so that a power cut at any
// moment leaves either the old or the new file. When the file cannot be written it writes
// "Error %d, %d\r\n" to the error stream, leaves the file as it was and returns false.
bool writeConfigLines(const std::vector<std::string>& lines);
