#include "platform/StoredFiles.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

// Tries this many names before giving up: a clash is already unlikely with the first.
constexpr int NameAttempts = 64;
constexpr size_t RandomLetters = 8;

// Random letters and digits for a temporary name. The kernel's random numbers are used when it
// has them at once; otherwise the clock and the process number, which O_EXCL makes safe anyway.
std::string randomLetters()
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[RandomLetters];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        static unsigned long counter = 0;
        unsigned long mixed = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 16)
            ^ (++counter * 2654435761UL);
        for (unsigned char& byte : random) {
            byte = static_cast<unsigned char>(mixed);
            mixed = mixed * 6364136223846793005ULL + 1442695040888963407ULL;
            mixed ^= mixed >> 29;
        }
    }
    std::string letters;
    for (unsigned char byte : random)
        letters += Letters[byte % (sizeof Letters - 1)];
    return letters;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

}

int createTemporaryBeside(const std::string& name, mode_t mode, std::string& temporary)
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        temporary = name + "." + randomLetters() + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

Replacement replaceFile(const std::string& name, std::string_view bytes, mode_t mode, const struct stat* replaced)
{
    std::string temporary;
    const int fd = createTemporaryBeside(name, mode, temporary);
    if (fd < 0)
        return Replacement::NoTemporaryFile;
    if (replaced) {
        // The replacement keeps the old file's permissions (not reduced by the process's file
        // creation mask) and, where we may set it, its owner.
        fchmod(fd, mode);
        if (fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
            // Only the superuser may give a file away; the file then belongs to us, as a newly
            // written one would.
        }
    }
    int error = 0;
    size_t done = 0;
    while (error == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else if (n == 0)
            error = ENOSPC;
        else
            done += static_cast<size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), name.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        errno = error;
        return Replacement::Failed;
    }
    flushFolderOf(name);
    return Replacement::Done;
}

bool flushFolderOf(const std::string& path)
{
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

StoredRead readStoredFile(const std::string& name, size_t mostBytes, std::string& bytes, std::string& why)
{
    bytes.clear();
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return StoredRead::Missing;
        why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return StoredRead::Refused;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        why = "it is no regular file";
    else if (hasOtherNames(info))
        why = "it has other names (hard links)";
    else if (info.st_size > static_cast<off_t>(mostBytes))
        why = "it holds more than " + std::to_string(mostBytes) + " bytes";
    else
        why.clear();
    if (!why.empty()) {
        ::close(fd);
        return StoredRead::Refused;
    }
    // Read up to one byte more than allowed: a file that grew since fstat is refused too.
    bytes.resize(mostBytes + 1);
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, &bytes[got], bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            bytes.clear();
            return StoredRead::Refused;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    if (got > mostBytes) {
        bytes.clear();
        why = "it holds more than " + std::to_string(mostBytes) + " bytes";
        return StoredRead::Refused;
    }
    return StoredRead::Read;
}
