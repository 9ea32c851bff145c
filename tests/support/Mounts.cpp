/*
 * Mounts a tmpfs directly, or a FAT image through external programs, and takes it down again when
 * the object goes. The constructor reports failure through m_error and leaves m_mounted false,
 * which turns remountReadOnly and unmount into no-ops. The external programs run through
 * runQuietly, whose exit status is the only thing learned from them.
 */
#include "Mounts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testing_support {

namespace {

bool onPath(const std::string& program)
{
    const char* path = getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // The same sbin folders are added in runQuietly, so a program found here is also found when it
    // is run.
    folders += ":/usr/sbin:/sbin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Leaves the folder when the working folder lies inside it, as a busy file system cannot be
// unmounted.
void leaveFolder(const std::string& folder)
{
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here))
        return;
    const std::string current = here;
    std::error_code ignored;
    const std::string real = fs::canonical(folder, ignored).string();
    // getcwd gives a path without symbolic links, so the folder is resolved before comparing. The
    // added slash keeps /tmp/ab from counting as inside /tmp/a.
    if (!real.empty() && (current == real || current.compare(0, real.size() + 1, real + "/") == 0)) {
        if (chdir((real + "/..").c_str()) != 0) {
            // The unmount below then detaches the file system lazily.
        }
    }
}

}

int runQuietly(const std::vector<std::string>& command)
{
    // The pointers borrow from command, which outlives the call, and execvp needs the closing
    // null.
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // The sbin folders hold mkfs.vfat, which a plain PATH may not name.
        const char* path = getenv("PATH");
        setenv("PATH", (std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin").c_str(), 1);
        execvp(arguments[0], arguments.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be written twice. A program that cannot be executed therefore shows up
        // as status 127.
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated; otherwise the child would
    // stay unreaped.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string MountedFileSystem::cannotMount(Kind kind, Lack* lack)
{
    Lack ignored;
    Lack& missing = lack ? *lack : ignored;
    // Root and /dev/fuse are matters of the machine, the programs a matter of setup. The value is
    // set even when nothing is lacking, so it means something only beside a non-empty message.
    missing = Lack::Machine;
    if (geteuid() != 0)
        return "mounting a file system needs root";
    if (kind == Kind::Fat) {
        if (access("/dev/fuse", R_OK | W_OK) != 0)
            return "a FAT card is mounted through FUSE, and /dev/fuse is missing";
        missing = Lack::Setup;
        for (const char* program : { "fusefat", "mkfs.vfat", "fusermount" })
            if (!onPath(program))
                return std::string("a FAT card needs ") + program + " (packages fusefat and dosfstools)";
    }
    return std::string();
}

MountedFileSystem::MountedFileSystem(Kind kind, const std::string& folder, const std::string& options)
    : m_kind(kind)
    , m_folder(folder)
{
    m_error = cannotMount(kind);
    if (!m_error.empty())
        return;
    std::error_code made;
    fs::create_directories(folder, made);
    if (kind == Kind::Tmpfs) {
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            m_error = std::string("mount -t tmpfs failed: ") + strerror(errno);
            return;
        }
        m_mounted = true;
        return;
    }
    m_image = folder + ".img";
    // Emptying the image drops an earlier one's contents; truncate fails when there is no file,
    // and then open creates it.
    if (truncate(m_image.c_str(), 0) != 0) {
        const int fd = open(m_image.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            close(fd);
    }
    // "32" becomes 32 * 1024 * 1024 = 33554432 bytes. The cast comes before the multiplication so
    // that it is done in off_t and not in int.
    const off_t bytes = static_cast<off_t>(std::atoi(options.c_str())) * 1024 * 1024;
    if (truncate(m_image.c_str(), bytes) != 0 || runQuietly({ "mkfs.vfat", m_image }) != 0) {
        m_error = "mkfs.vfat could not make a FAT image";
        return;
    }
    // fusefat returns once the file system is mounted, leaving its server in the background.
    if (runQuietly({ "fusefat", "-o", "rw+", m_image, folder }) != 0) {
        m_error = "fusefat could not mount the FAT image";
        return;
    }
    m_mounted = true;
}

MountedFileSystem::~MountedFileSystem()
{
    // The image is the mounted file system's storage, so it is deleted only after the unmount.
    unmount();
    if (!m_image.empty())
        unlink(m_image.c_str());
}

bool MountedFileSystem::remountReadOnly()
{
    // A remount changes the flags of the existing mount, so it needs no source or type. A FAT
    // mount gives false without an attempt.
    return m_mounted && m_kind == Kind::Tmpfs
        && mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void MountedFileSystem::unmount()
{
    if (!m_mounted)
        return;
    leaveFolder(m_folder);
    sync();
    bool done = false;
    // A file system can stay busy for a moment after its last use, so up to 50 tries are made 100
    // ms apart, about five seconds in all.
    for (int attempt = 0; attempt < 50 && !done; ++attempt) {
        done = m_kind == Kind::Fat ? runQuietly({ "fusermount", "-u", m_folder }) == 0 : umount(m_folder.c_str()) == 0;
        if (!done)
            usleep(100000);
    }
    // Still busy: detached now, and gone once the last file in it is closed.
    if (!done)
        umount2(m_folder.c_str(), MNT_DETACH);
    // Cleared even after a lazy detach, so that a further call does nothing.
    m_mounted = false;
}

}
