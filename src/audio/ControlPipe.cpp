#include "audio/ControlPipe.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isOwnPipe(const struct stat& status)
{
    return S_ISFIFO(status.st_mode) && status.st_uid == geteuid();
}

}

void createControlPipe(const std::string& path)
{
    if (mkfifo(path.c_str(), 0600) == 0)
        return;
    int error = errno;
    struct stat status {};
    if (error == EEXIST && lstat(path.c_str(), &status) == 0 && isOwnPipe(status))
        return;
    fprintf(stderr, "mkfifo: cannot create fifo '%s': %s\n", path.c_str(), strerror(error));
}

PipeSend sendPipeCommand(const std::string& path, const std::string& command)
{
    // Looking first keeps us from even opening a planted device or someone else's file.
    struct stat before {};
    if (lstat(path.c_str(), &before) != 0 || !isOwnPipe(before))
        return PipeSend::Refused;

    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENXIO ? PipeSend::NoReader : PipeSend::Refused;

    // The name may have been swapped between the look and the open: check what was opened.
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !isOwnPipe(opened) || opened.st_dev != before.st_dev
        || opened.st_ino != before.st_ino) {
        close(fd);
        return PipeSend::Refused;
    }

    // A command is far shorter than the pipe's atomic write size, so it goes in whole or not at
    // all (a full pipe answers EAGAIN rather than blocking).
    ssize_t written;
    while ((written = write(fd, command.data(), command.size())) < 0 && errno == EINTR) { }
    close(fd);
    return written == static_cast<ssize_t>(command.size()) ? PipeSend::Sent : PipeSend::Refused;
}
