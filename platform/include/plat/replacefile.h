// Atomic replacement of a file: the new content goes to a file of its own beside the target and
// takes the target's place in one rename, so a reader sees the old file or the new one, whole, and a
// failure leaves the old file as it was.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

// The mode that keeps the target's permission bits, or gives a new file what a plain create gives
// (0666 less the umask).
inline constexpr int kKeepFileMode = -1;

// Whether a commit waits until the new content and its name are on the disk (the default), or only
// takes the target's place: for files that are made again whenever they are needed.
enum class Flush { ToDisk, NoWait };

// A new file beside a target, created exclusively under a name no one else holds, that takes the
// target's place when committed and is removed when it is not.
class ReplacementFile {
public:
    // Creates the file in the target's folder, which must exist; `mode` is the permission bits the
    // replaced target gets, or kKeepFileMode.
    explicit ReplacementFile(const std::filesystem::path& target, int mode = kKeepFileMode,
                             Flush flush = Flush::ToDisk);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Whether the file was created.
    bool isOpen() const { return fd_ >= 0 || committed_; }
    // The file's own path; another writer may fill it by name, or put a file of its own there.
    const std::filesystem::path& path() const { return path_; }
    // Appends bytes; false (and the error kept) when they cannot all be written.
    bool write(std::string_view bytes);
    // Brings the file to disk (unless made with Flush::NoWait), gives it its mode and renames it over
    // the target; false leaves the target untouched and removes the file.
    bool commit();
    // The system error number of the last failure, 0 when none.
    int error() const { return error_; }

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    int mode_;
    Flush flush_;
    int fd_ = -1;
    int error_ = 0;
    bool committed_ = false;
};

// Replaces the target's content with the bytes, atomically; false leaves the old file whole. On
// failure `error` (when given) receives the system error number.
bool replaceFile(const std::filesystem::path& target, std::string_view bytes, int mode = kKeepFileMode,
                 int* error = nullptr, Flush flush = Flush::ToDisk);

// Whether the file is by its name one a replacement writes beside its target (left by a process
// that ended before it committed): a folder's reader passes it over.
bool isReplacementFile(const std::filesystem::path& file);

// Writes all the bytes to a descriptor, again after interruptions; false on the first failure.
bool writeAll(int fd, std::string_view bytes);

} // namespace plat
