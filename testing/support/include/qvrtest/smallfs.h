// A folder on a small file system of its own (a tmpfs), for tests of a full disk and of a move
// between file systems, or on exFAT through its FUSE driver, as a memory card or a stick is mounted.
// The mount lives in the test process's own mount namespace, entered before main (so every thread
// sees it), and goes with the process; without the right to mount (not root) `mounted()` is false
// and the test skips.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace qvrtest {

class SmallFolder {
public:
    // Makes the folder (and its parents) and mounts a file system of about `bytes` on it.
    SmallFolder(const std::filesystem::path& folder, std::uint64_t bytes);
    ~SmallFolder();
    SmallFolder(const SmallFolder&) = delete;
    SmallFolder& operator=(const SmallFolder&) = delete;

    bool mounted() const { return mounted_; }
    // Why it could not be mounted.
    const std::string& why() const { return why_; }
    // Takes the room that is left with a file of filler, so the next write finds the disk full.
    bool fill();
    // Mounts it again read-only, as a file system the kernel found faults on is.
    bool makeReadOnly();
    const std::filesystem::path& path() const { return folder_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string why_;
};

// A folder on an exFAT file system of about `bytes`, mounted by its FUSE driver (exfat-fuse) from
// an image beside the folder: no hard links (link fails with EPERM), no rename flags (renameat2
// with RENAME_NOREPLACE fails with EINVAL), and no modes but the mount's: everything this user's,
// folders 0777 less `umask`, files 0666 less it (022, as a desktop mounts one, leaves no file
// private; 077 keeps every file 0600).
class ExfatFolder {
public:
    ExfatFolder(const std::filesystem::path& folder, std::uint64_t bytes = 8u << 20, unsigned umask = 022);
    ~ExfatFolder(); // unmounts, which ends the driver, and removes the image
    ExfatFolder(const ExfatFolder&) = delete;
    ExfatFolder& operator=(const ExfatFolder&) = delete;

    bool mounted() const { return mounted_; }
    // Why it could not be mounted.
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return folder_; }

private:
    // Attaches the image to a free loop device (held open in loop_) that lets it go once the last
    // one who has it open closes it.
    bool attachLoop(const std::filesystem::path& image);

    std::filesystem::path folder_;
    std::filesystem::path image_;
    std::string device_;
    int loop_ = -1;
    bool mounted_ = false;
    std::string why_;
};

} // namespace qvrtest
