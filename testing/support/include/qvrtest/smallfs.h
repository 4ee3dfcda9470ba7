// A folder on a small file system of its own (a tmpfs), for tests of a full disk and of a move
// between file systems. The mount lives in the test process's own mount namespace, entered before
// main (so every thread sees it), and goes with the process; without the right to mount (not root)
// `mounted()` is false and the test skips.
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
    const std::filesystem::path& path() const { return folder_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace qvrtest
