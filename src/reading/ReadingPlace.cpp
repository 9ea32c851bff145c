#include "reading/ReadingPlace.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t PlaceSize = 8;
constexpr const char* PlaceExtension = ".tlb";

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of the first ".zip" in any letter case, or npos.
size_t findZip(const std::string& text)
{
    static const char Zip[] = ".zip";
    for (size_t at = 0; at + 4 <= text.size(); ++at) {
        bool same = true;
        for (size_t i = 0; i < 4 && same; ++i)
            same = lowerAscii(text[at + i]) == Zip[i];
        if (same)
            return at;
    }
    return std::string::npos;
}

// The bytes are written and read one by one, so the file means the same on every host.
void encode(const TextPos& position, unsigned char* bytes)
{
    const uint32_t fields[2] = { static_cast<uint32_t>(position.line), static_cast<uint32_t>(position.offset) };
    for (size_t field = 0; field < 2; ++field)
        for (size_t i = 0; i < 4; ++i)
            bytes[field * 4 + i] = static_cast<unsigned char>(fields[field] >> (8 * i));
}

TextPos decode(const unsigned char* bytes)
{
    uint32_t fields[2] = { 0, 0 };
    for (size_t field = 0; field < 2; ++field)
        for (size_t i = 0; i < 4; ++i)
            fields[field] |= static_cast<uint32_t>(bytes[field * 4 + i]) << (8 * i);
    TextPos position;
    position.line = static_cast<int32_t>(fields[0]);
    position.offset = static_cast<int32_t>(fields[1]);
    return position;
}

// Reads up to count bytes from the start of the file; returns how many arrived.
size_t readSome(int fd, unsigned char* bytes, size_t count)
{
    size_t got = 0;
    while (got < count) {
        ssize_t n = ::read(fd, bytes + got, count - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}

// A new place file appears with its 8 bytes already in it: they are written to a temporary file
// beside it, which is renamed to the place file's name once it is complete on the storage, so a
// power cut never leaves an empty place file. Returns the open file, or -1 when it cannot be made.
int createPlaceFile(const std::string& name, const TextPos& position)
{
    const std::string temporary = name + ".new";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENAMETOOLONG) {
        // A document whose name is nearly as long as a name may be leaves no room for the
        // temporary name: the place file is then made directly, as empty as before.
        return ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    }
    if (fd < 0)
        return -1;
    unsigned char bytes[PlaceSize];
    encode(position, bytes);
    if (::pwrite(fd, bytes, PlaceSize, 0) != static_cast<ssize_t>(PlaceSize) || ::fsync(fd) != 0
        || ::rename(temporary.c_str(), name.c_str()) != 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return -1;
    }
    return fd;
}

}

std::string placeFileName(const std::string& documentPath)
{
    if (documentPath.empty())
        return std::string();
    // A document that is itself named like a place file would be overwritten by its own place.
    const size_t ownNameStart = documentPath.rfind('/') == std::string::npos ? 0 : documentPath.rfind('/') + 1;
    if (endsWith(documentPath.substr(ownNameStart), PlaceExtension))
        return std::string();

    const size_t dot = documentPath.rfind('.');
    std::string name = (dot == std::string::npos ? documentPath : documentPath.substr(0, dot)) + PlaceExtension;

    // A member of an archive keeps its place beside the archive: the archive's folder followed
    // by the last part of the name. An archive named without a folder lies in the working folder.
    const size_t zip = findZip(name);
    if (zip != std::string::npos) {
        const size_t folderEnd = name.rfind('/', zip);
        const size_t lastSlash = name.rfind('/');
        const std::string ownPart = lastSlash == std::string::npos ? name : name.substr(lastSlash + 1);
        name = folderEnd == std::string::npos ? ownPart : name.substr(0, folderEnd) + "/" + ownPart;
    }

    // Never write over the document, its archive or a folder on its path.
    if (name == documentPath || documentPath.compare(0, name.size() + 1, name + "/") == 0)
        return std::string();
    return name;
}

ReadingPlace::~ReadingPlace()
{
    close();
}

void ReadingPlace::open(const std::string& documentPath, TextPos& position)
{
    close();
    const std::string name = placeFileName(documentPath);
    if (name.empty())
        return;

    const int readFd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (readFd >= 0) {
        // Bytes missing from a short file keep the value the position already has.
        unsigned char bytes[PlaceSize];
        encode(position, bytes);
        readSome(readFd, bytes, PlaceSize);
        ::close(readFd);
        position = decode(bytes);
    }
    // Positions below the start of the document are never produced by paging; start such a
    // damaged place at the beginning of its line, or at the first line.
    if (position.line < 0)
        position.line = 0;
    if (position.offset < 0)
        position.offset = 0;

    // Opened without emptying: the previous place stays on the storage until the first store.
    // A document read for the first time gets its place file complete, never empty.
    m_fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (m_fd < 0 && errno == ENOENT)
        m_fd = createPlaceFile(name, position);
}

void ReadingPlace::store(const TextPos& pageTop)
{
    if (m_fd < 0)
        return;
    unsigned char bytes[PlaceSize];
    encode(pageTop, bytes);
    // The 8 bytes replace the old ones in place, and only then is anything beyond them cut
    // away, so a power cut at any moment leaves the old place or the new one.
    if (::pwrite(m_fd, bytes, PlaceSize, 0) == static_cast<ssize_t>(PlaceSize)) {
        if (::ftruncate(m_fd, PlaceSize) != 0) {
            // A file that cannot be cut still starts with the new place, which is all that is read.
        }
    }
    sync();
}

void ReadingPlace::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
