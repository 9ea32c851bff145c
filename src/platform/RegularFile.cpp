#include "platform/RegularFile.h"

#include "platform/ArchivePath.h"

#include <minizip/ioapi.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// minizip's own file functions, except that the archive is opened through openRegularStream.
voidpf ZCALLBACK openArchiveFile(voidpf, const void* filename, int mode)
{
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    return openRegularStream(static_cast<const char*>(filename));
}

}

bool fileExists(const std::string& path)
{
    std::string archive;
    std::string member;
    const std::string& opened = splitArchivePath(path, archive, member) ? archive : path;
    FILE* file = openRegularStream(opened);
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool isFolderPath(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int openRegularFile(const std::string& path)
{
    // Opening without waiting: a pipe opened for reading this way returns at once instead of
    // waiting for a writer, and the kind of file is then asked of the open file itself.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    // A regular file never makes a read wait; the flag goes so that reads behave as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE* openRegularStream(const std::string& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return nullptr;
    FILE* stream = ::fdopen(fd, "rb");
    if (!stream)
        ::close(fd);
    return stream;
}

unzFile openArchive(const std::string& path)
{
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = openArchiveFile;
    return unzOpen2_64(path.c_str(), &functions);
}
