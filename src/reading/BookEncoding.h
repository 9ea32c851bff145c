#pragma once

#include <string>
#include <vector>

// The encoding a reader chose for a book, when the detection guessed wrong. The choice is kept in
// a small file beside the book, "<book>.tec" (named as the place file is, see fileBesideBook),
// holding the encoding's name as iconv knows it and a line feed; no file means the encoding is
// detected. The loader reads it at every opening of the book.

// The encodings a reader can choose, as iconv names them, in the order the list shows them after
// "Automatic": the Unicode forms, then the code pages and multi-byte encodings the loader converts.
const std::vector<std::string>& selectableEncodings();

// The name of the file that keeps the book's choice; empty when the book can have none (see
// fileBesideBook).
std::string encodingFileName(const std::string& bookPath);

// The encoding chosen for the book, or an empty name when none is (Automatic). A file under the
// name that holds no choice of the list, or that is no file of ours (a link, a folder, a pipe, a
// large file), is ignored with one line on the error stream.
std::string chosenEncoding(const std::string& bookPath);

// Keeps the choice for the book, durably (a power cut leaves the old choice or the new one); an
// empty name (Automatic) removes the file. False, with one line on the error stream, when the
// choice cannot be kept.
bool storeChosenEncoding(const std::string& bookPath, const std::string& encoding);
