#pragma once

// Real file systems mounted for a test: a small tmpfs (to fill it up, or to turn it read-only) and
// a FAT image mounted through fusefat, as on a memory card. Both need root; FAT also needs
// /dev/fuse, fusefat and mkfs.vfat. The file system is unmounted when the object goes, also when
// the test fails.

#include "TestSupport.h"

#include <string>
#include <vector>

namespace testing_support {

class MountedFileSystem {
public:
    enum class Kind { Tmpfs, Fat };

    // Why this kind cannot be mounted here (empty when it can): for a clear skip message. `lack`
    // tells whether the machine or the setup is missing something.
    static std::string cannotMount(Kind kind, Lack* lack = nullptr);

    // Mounts on the folder, which is created. For tmpfs the options are its mount options
    // ("size=64k,nr_inodes=8"); for FAT the size of the image in megabytes ("32"), which is made
    // beside the folder. mounted() tells whether it worked, error() why not.
    MountedFileSystem(Kind kind, const std::string& folder, const std::string& options);
    ~MountedFileSystem();
    MountedFileSystem(const MountedFileSystem&) = delete;
    MountedFileSystem& operator=(const MountedFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }
    const std::string& folder() const { return m_folder; }
    // Mounts the tmpfs again, read-only. False when that fails.
    bool remountReadOnly();

private:
    void unmount();

    Kind m_kind;
    std::string m_folder;
    std::string m_image;
    bool m_mounted = false;
    std::string m_error;
};

// Runs a program with its arguments, its output thrown away; returns its exit status (-1 when it
// could not be started or did not end normally).
int runQuietly(const std::vector<std::string>& command);

}
