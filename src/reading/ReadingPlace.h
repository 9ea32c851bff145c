#pragma once

#include "reading/Document.h"

#include <cstdio>
#include <string>

// The place file beside each document: 8 bytes, the page top's line and offset, little-endian.
std::string placeFileName(const std::string& documentPath);

class ReadingPlace {
public:
    ReadingPlace() = default;
    ~ReadingPlace();
    ReadingPlace(const ReadingPlace&) = delete;
    ReadingPlace& operator=(const ReadingPlace&) = delete;

    // Reads the stored place of CurrentFile into drawPos (when there is one) and keeps the place
    // file open for the stores that follow.
    void open();
    // Replaces the stored place by the page top and flushes the file system.
    void store(const TextPos& pageTop);
    void close();

private:
    FILE* m_file = nullptr;
};
