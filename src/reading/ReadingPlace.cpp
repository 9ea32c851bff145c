#include "reading/ReadingPlace.h"

#include "platform/ArchivePath.h"
#include "platform/BookFiles.h"
#include "platform/StoredFiles.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t PlaceSize = 8;
constexpr const char* PlaceExtension = ".tlb";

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

// A new place file appears with its 8 bytes already in it (see replaceFile): a power cut never
// leaves an empty place file. False (with errno telling why) when it cannot be made.
bool createPlaceFile(const std::string& name, const TextPos& position)
{
    unsigned char bytes[PlaceSize];
    encode(position, bytes);
    const std::string_view content(reinterpret_cast<const char*>(bytes), PlaceSize);
    const Replacement made = replaceFile(name, content, 0666, nullptr);
    if (made == Replacement::NoTemporaryFile && errno == ENAMETOOLONG) {
        // A document whose name is nearly as long as a name may be leaves no room for the
        // temporary name: the place file is then made directly, as empty as before.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 || ::close(fd) != 0)
            return false;
        flushFolderOf(name);
        return true;
    }
    return made == Replacement::Done;
}

// The file whose place is kept: the document itself or, for a member, its archive.
struct FileIdentity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};

FileIdentity identityOf(const std::string& documentPath)
{
    std::string archive;
    std::string member;
    const std::string& path = splitArchivePath(documentPath, archive, member) ? archive : documentPath;
    FileIdentity identity;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        identity.known = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
    }
    return identity;
}

// A place file is a regular file of at most 8 bytes, with no other name, that is neither the
// document nor its archive. Anything else found under its name is left alone: a folder, a pipe or
// a device, a longer file (another document, never a place this program wrote), the document
// itself reached through a hard link, or any other file reached through one (a small file of the
// user's linked beside a book would otherwise get the place bytes). Returns why the file is no
// place file, or null when it is one.
const char* whyNoPlaceFile(int fd, const FileIdentity& document)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return "it is no regular file";
    if (info.st_size > static_cast<off_t>(PlaceSize))
        return "it holds more than 8 bytes";
    if (document.known && info.st_dev == document.device && info.st_ino == document.inode)
        return "it is the document itself";
    if (hasOtherNames(info))
        return "it has other names (hard links)";
    return nullptr;
}

// A place file is opened without following a symbolic link in its last part: a link planted
// beside a book could otherwise send the 8 place bytes into any small file or into a file of
// /proc (the program runs as root on the device). Nor does an open wait on a pipe.
constexpr int PlaceOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}

std::string placeFileName(const std::string& documentPath)
{
    return fileBesideBook(documentPath, PlaceExtension);
}

ReadingPlace::~ReadingPlace()
{
    close();
}

void ReadingPlace::open(const std::string& documentPath, TextPos& position)
{
    close();
    m_name = placeFileName(documentPath);
    m_reported = false;
    if (m_name.empty())
        return;
    const FileIdentity document = identityOf(documentPath);

    const int readFd = ::open(m_name.c_str(), O_RDONLY | PlaceOpenFlags);
    if (readFd < 0 && errno == ELOOP) {
        reportNoPlaceFile("it is a symbolic link");
        return;
    }
    if (readFd >= 0) {
        if (const char* why = whyNoPlaceFile(readFd, document)) {
            ::close(readFd);
            reportNoPlaceFile(why);
            return;
        }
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
    m_fd = ::open(m_name.c_str(), O_WRONLY | PlaceOpenFlags);
    if (m_fd < 0 && errno == ENOENT && createPlaceFile(m_name, position))
        m_fd = ::open(m_name.c_str(), O_WRONLY | PlaceOpenFlags);
    if (m_fd < 0) {
        if (errno == ELOOP)
            reportNoPlaceFile("it is a symbolic link");
        else if (errno == EISDIR)
            reportNoPlaceFile("it is no regular file");
        else
            reportStoreFailure(errno);
        return;
    }
    // Checked again on what was opened for writing: the name may have been replaced meanwhile.
    if (const char* why = whyNoPlaceFile(m_fd, document)) {
        ::close(m_fd);
        m_fd = -1;
        reportNoPlaceFile(why);
    }
}

void ReadingPlace::store(const TextPos& pageTop)
{
    if (m_fd < 0)
        return;
    unsigned char bytes[PlaceSize];
    encode(pageTop, bytes);
    // The 8 bytes replace the old ones in place; a place file is never longer, so nothing is left
    // after them, and a power cut at any moment leaves the old place or the new one. A store that
    // fails (a full or broken card) leaves the old bytes.
    const ssize_t written = ::pwrite(m_fd, bytes, PlaceSize, 0);
    if (written != static_cast<ssize_t>(PlaceSize))
        reportStoreFailure(written < 0 ? errno : ENOSPC);
    // Only this file is flushed to the storage, not every file system of the device: its size
    // never changes, so its bytes are all a power cut could lose.
    else if (::fsync(m_fd) != 0)
        reportStoreFailure(errno);
}

void ReadingPlace::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// Storage that cannot take the place (read-only, full, damaged) is told once per reading, not
// after every page.
void ReadingPlace::reportStoreFailure(int error)
{
    if (m_reported)
        return;
    m_reported = true;
    std::fprintf(stderr, "Couldn't store the reading place in %s: %s\n", m_name.c_str(), std::strerror(error));
}

// Something that is no place file lies under the place file's name: it is left as it is, and
// the reading goes on without a place.
void ReadingPlace::reportNoPlaceFile(const char* why)
{
    m_reported = true;
    std::fprintf(stderr, "Not keeping the reading place in %s: %s\n", m_name.c_str(), why);
}
