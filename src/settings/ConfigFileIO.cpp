#include "settings/ConfigFileIO.h"

#include "display/Display.h"
#include "platform/RegularFile.h"
#include "platform/StoredFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Cuts a file's bytes into lines at every line feed; a final line feed ends the last line and
// starts no further, empty one.
std::vector<std::string> splitIntoLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The error line for a file that cannot be written. The first number tells a failed or bad
// stream (always so when the write failed), the second a bad one: a stream that could not even be
// opened is failed but not bad, one that broke while writing is both.
enum class WriteFailure { CouldNotOpen, BrokeWhileWriting };

void reportWriteFailure(WriteFailure failure)
{
    fprintf(stderr, "Error %d, %d\r\n", 1, failure == WriteFailure::BrokeWhileWriting ? 1 : 0);
}

// Writes every byte, going on after short writes and interruptions.
bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += '\n';
    }
    return bytes;
}

// The file that is really rewritten: lumora.cfg itself, or the file it links to, so that a link
// keeps pointing at the settings instead of being replaced by a plain file.
std::string resolveTarget(const char* name)
{
    struct stat linkInfo;
    if (lstat(name, &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char* real = realpath(name, nullptr);
        if (real) {
            std::string target = real;
            free(real);
            return target;
        }
    }
    return name;
}

// Whether an existing file may be written. The mode bits are checked as well as the access
// rights, because the superuser is granted write access even to a file that nobody may write,
// and a file marked read-only must keep its content for every user alike.
bool existingFileIsWritable(const std::string& path, const struct stat& info)
{
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Writes these bytes at the offset, going on after short writes and interruptions.
bool writeAllAt(int fd, const char* bytes, size_t count, off_t offset)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = pwrite(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the file's new content straight into it: used only where no temporary file can be made
// beside it, and never into a file that has other names. The old content is not emptied first, as a full storage would then lose it: the
// bytes that go beyond the old end are written first, and when the storage refuses them the file
// is cut back to its old length, whole. Only then are the old bytes overwritten, which needs no
// new room, and a file that became shorter is cut to its new length.
bool writeInPlace(const std::string& path, const std::string& bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        reportWriteFailure(WriteFailure::CouldNotOpen);
        return false;
    }
    struct stat info;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && hasOtherNames(info)) {
        // The file has other names (hard links): writing into it would change a file of the
        // user's under each of them, so it stays as it is, as a file we may not write does.
        close(fd);
        reportWriteFailure(WriteFailure::CouldNotOpen);
        return false;
    }
    bool written = false;
    if (regular) {
        const size_t oldSize = static_cast<size_t>(info.st_size);
        const size_t kept = std::min(oldSize, bytes.size());
        if (bytes.size() > oldSize
            && !writeAllAt(fd, bytes.data() + oldSize, bytes.size() - oldSize, static_cast<off_t>(oldSize))) {
            if (ftruncate(fd, static_cast<off_t>(oldSize)) != 0) {
                // The old bytes are whole all the same; only bytes after them may remain.
            }
        } else {
            written = writeAllAt(fd, bytes.data(), kept, 0)
                && (bytes.size() >= oldSize || ftruncate(fd, static_cast<off_t>(bytes.size())) == 0)
                && fsync(fd) == 0;
        }
    } else {
        // A device or a pipe has no old content to keep: the bytes simply go to it.
        written = writeAll(fd, bytes);
    }
    bool closed = close(fd) == 0;
    if (!written || !closed) {
        reportWriteFailure(WriteFailure::BrokeWhileWriting);
        return false;
    }
    return true;
}

}

bool readTextLines(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    FILE* file = openRegularStream(path);
    if (!file)
        return false;
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    bool readFailed = ferror(file) != 0;
    fclose(file);
    if (readFailed)
        return false;
    lines = splitIntoLines(bytes);
    return true;
}

bool readConfigLines(std::vector<std::string>& lines)
{
    return readTextLines(ConfigFileName, lines);
}

bool writeConfigLines(const std::vector<std::string>& lines)
{
    const std::string target = resolveTarget(ConfigFileName);
    const std::string bytes = joinLines(lines);

    // A file that exists must be writable by us, or it stays exactly as it is.
    struct stat info;
    bool exists = stat(target.c_str(), &info) == 0;
    if (exists && !existingFileIsWritable(target, info)) {
        reportWriteFailure(WriteFailure::CouldNotOpen);
        return false;
    }
    // Anything but a plain file (a device, a pipe) cannot be replaced by renaming.
    if (exists && !S_ISREG(info.st_mode))
        return writeInPlace(target, bytes);

    // The new content replaces the file whole (see replaceFile): a power cut leaves either the
    // old or the new file, and a file of the user's named like the temporary file is never opened
    // or removed. The replacement keeps the old file's permissions and, where it may, its owner.
    const mode_t mode = exists ? (info.st_mode & 07777) : 0666;
    switch (replaceFile(target, bytes, mode, exists ? &info : nullptr)) {
    case Replacement::Done:
        return true;
    case Replacement::NoTemporaryFile:
        // No file can be made in the folder (for example a read-only folder holding a writable
        // file): the only way left is to write the file in place.
        return writeInPlace(target, bytes);
    case Replacement::Failed:
        break;
    }
    reportWriteFailure(WriteFailure::BrokeWhileWriting);
    return false;
}
