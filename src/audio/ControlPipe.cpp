#include "audio/ControlPipe.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where a folder of our own is made when the wanted pipe cannot be used, and the pipe's name in it.
constexpr const char* PrivateFolderPattern = "/tmp/lumora-XXXXXX";
constexpr const char* PrivatePipeName = "fifofile";
// Handed to the player when no pipe can be had: it reads nothing from it.
constexpr const char* NoPipe = "/dev/null";

// A pipe of ours that no other user may write. A link is never one (the status is the link's own).
bool isPrivatePipe(const struct stat& status)
{
    return S_ISFIFO(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}

int createControlPipe(const std::string& path)
{
    if (mkfifo(path.c_str(), 0600) == 0)
        return 0;
    int error = errno;
    if (error != EEXIST)
        return error;
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && isPrivatePipe(status))
        return 0;
    return EEXIST;
}

PipeSend sendPipeCommand(const std::string& path, const std::string& command)
{
    // Looking first keeps us from even opening a planted device or someone else's file.
    struct stat before {};
    if (lstat(path.c_str(), &before) != 0 || !isPrivatePipe(before))
        return PipeSend::Refused;

    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENXIO ? PipeSend::NoReader : PipeSend::Refused;

    // The name may have been swapped between the look and the open: check what was opened.
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !isPrivatePipe(opened) || opened.st_dev != before.st_dev
        || opened.st_ino != before.st_ino) {
        close(fd);
        return PipeSend::Refused;
    }

    PipeSend result = writePipeCommand(fd, command);
    close(fd);
    return result;
}

PipeSend writePipeCommand(int fd, const std::string& command)
{
    // A player that ends between the open and the write leaves the pipe without a reader, and
    // the write then raises SIGPIPE, which would end the program. The signal is held back for
    // this thread while writing, and one that the write raised is taken off again before the
    // old signal mask returns. (A broken-pipe signal that was waiting already is left alone.)
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &previousMask);
    sigset_t pending;
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;

    // A command is far shorter than the pipe's atomic write size, so it goes in whole or not at
    // all (a full pipe answers EAGAIN rather than blocking).
    ssize_t written;
    while ((written = write(fd, command.data(), command.size())) < 0 && errno == EINTR) { }
    const int error = written < 0 ? errno : 0;

    if (error == EPIPE && !wasPending) {
        const timespec noWait {};
        while (sigtimedwait(&brokenPipe, nullptr, &noWait) < 0 && errno == EINTR) { }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    if (written == static_cast<ssize_t>(command.size()))
        return PipeSend::Sent;
    return error == EPIPE ? PipeSend::NoReader : PipeSend::Refused;
}

ControlPipe::~ControlPipe()
{
    removePrivateFolder();
}

void ControlPipe::prepare(const std::string& wantedPath)
{
    const int error = createControlPipe(wantedPath);
    if (error == 0) {
        removePrivateFolder();
        m_path = wantedPath;
        return;
    }
    const std::string problem = error == EEXIST ? "is not a private pipe of ours"
                                                : std::string("cannot be made (") + strerror(error) + ")";

    // The folder is made once and kept, so that a player started from it stays reachable when
    // the music folder is scanned again.
    int privateError = 0;
    if (m_privateFolder.empty()) {
        std::string folder = PrivateFolderPattern;
        if (mkdtemp(folder.data()))
            m_privateFolder = folder;
        else
            privateError = errno;
    }
    if (!m_privateFolder.empty()) {
        const std::string privatePipe = m_privateFolder + "/" + PrivatePipeName;
        privateError = createControlPipe(privatePipe);
        if (privateError == 0) {
            m_path = privatePipe;
            fprintf(stderr, "Control pipe '%s' %s; using '%s' instead\n", wantedPath.c_str(), problem.c_str(),
                m_path.c_str());
            return;
        }
    }
    removePrivateFolder();
    m_path = NoPipe;
    fprintf(stderr, "Control pipe '%s' %s and no private one can be made (%s); the player cannot be steered\n",
        wantedPath.c_str(), problem.c_str(), strerror(privateError));
}

void ControlPipe::removePrivateFolder()
{
    if (m_privateFolder.empty())
        return;
    unlink((m_privateFolder + "/" + PrivatePipeName).c_str());
    rmdir(m_privateFolder.c_str());
    m_privateFolder.clear();
}
