#include "reading/ReadingPlace.h"

#include "reading/DocumentLoading.h"
#include "reading/StoredFiles.h"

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

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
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
// beside it, which is renamed to the place file's name once it is complete on the storage, and
// the folder is flushed so that the new name is too; a power cut never leaves an empty place
// file. The temporary file has a name of its own, made with O_EXCL, so that it is never a file of
// the user's that happens to be named like it, and only what was made here is removed again.
// False (with errno telling why) when it cannot be made. The temporary file is closed before it
// is used under its new name: some file systems (FAT through FUSE among them) lose what is
// written through a file opened under the old name.
bool createPlaceFile(const std::string& name, const TextPos& position)
{
    std::string temporary;
    int fd = createTemporaryBeside(name, 0666, temporary);
    if (fd < 0 && errno == ENAMETOOLONG) {
        // A document whose name is nearly as long as a name may be leaves no room for the
        // temporary name: the place file is then made directly, as empty as before.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 || ::close(fd) != 0)
            return false;
        flushFolderOf(name);
        return true;
    }
    if (fd < 0)
        return false;
    unsigned char bytes[PlaceSize];
    encode(position, bytes);
    const ssize_t written = ::pwrite(fd, bytes, PlaceSize, 0);
    const bool complete = written == static_cast<ssize_t>(PlaceSize) && ::fsync(fd) == 0;
    int error = complete ? 0 : (written >= 0 && written < static_cast<ssize_t>(PlaceSize) ? ENOSPC : errno);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), name.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    flushFolderOf(name);
    return true;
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

// A place file is a regular file of at most 8 bytes that is neither the document nor its
// archive. Anything else found under its name is left alone: a folder, a pipe or a device, a
// longer file (another document, never a place this program wrote), or the document itself
// reached through a hard link. Returns why the file is no place file, or null when it is one.
const char* whyNoPlaceFile(int fd, const FileIdentity& document)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return "it is no regular file";
    if (info.st_size > static_cast<off_t>(PlaceSize))
        return "it holds more than 8 bytes";
    if (document.known && info.st_dev == document.device && info.st_ino == document.inode)
        return "it is the document itself";
    return nullptr;
}

// A place file is opened without following a symbolic link in its last part: a link planted
// beside a book could otherwise send the 8 place bytes into any small file or into a file of
// /proc (the program runs as root on the device). Nor does an open wait on a pipe.
constexpr int PlaceOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}

std::string placeFileName(const std::string& documentPath)
{
    if (documentPath.empty())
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

    // Never write over the document, its archive or a folder on its path. Memory cards use file
    // systems that ignore letter case, where NOTES.TXT.tlb is the document NOTES.TXT.TLB itself,
    // so names are compared without regard to case.
    if (sameIgnoringCase(name, documentPath) || (documentPath.size() > name.size() && documentPath[name.size()] == '/'
                                                    && sameIgnoringCase(name, documentPath.substr(0, name.size()))))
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
