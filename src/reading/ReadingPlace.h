#pragma once

#include "reading/Document.h"

#include <string>

// The place file beside each document remembers the top of the page last shown: 8 bytes, the
// line and then the offset, each a signed 32-bit little-endian number.
//
// The name is the document's with the extension ".tlb" (see fileBesideBook): "books/story.txt"
// keeps its place in "books/story.tlb", the member "books/tales.zip/story.txt" in
// "books/story.tlb" beside its archive. Returns an empty name when the document has no usable
// place file: the name formed would be the document itself (a document whose name ends in
// ".tlb"), its archive or one of its folders, in any letter case, so that storing the place would
// destroy something else.
std::string placeFileName(const std::string& documentPath);

// The place file of one reading: read once when the reading starts, rewritten after every page.
// Every store leaves either the previous place or the new one on the storage, never an empty
// or partial file, as the device may lose power at any moment.
class ReadingPlace {
public:
    ReadingPlace() = default;
    ~ReadingPlace();
    ReadingPlace(const ReadingPlace&) = delete;
    ReadingPlace& operator=(const ReadingPlace&) = delete;

    // Reads the stored place of the document into position when there is one, then keeps the
    // place file open for the stores that follow. A place file shorter than 8 bytes replaces only
    // the bytes it holds; a negative line or offset becomes 0. Whatever lies under the place
    // file's name and is no place file (a symbolic link, anything but a regular file, a file of
    // more than 8 bytes, the document itself, a file with other names) is neither read nor written, and one line on the
    // error stream says so. When the storage takes no place (read-only or full), one line on the
    // error stream says so.
    void open(const std::string& documentPath, TextPos& position);
    // Replaces the stored place by the page top and flushes the place file to the storage. A store that fails
    // keeps the old place and is told once per reading on the error stream.
    void store(const TextPos& pageTop);
    void close();

    bool isOpen() const { return m_fd >= 0; }

private:
    void reportStoreFailure(int error);
    void reportNoPlaceFile(const char* why);

    int m_fd = -1;
    std::string m_name;
    bool m_reported = false;
};
