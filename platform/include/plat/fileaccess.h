// Files a service opens for another user: a path the user named is opened without following a link
// at its end and judged on the open descriptor (a regular file the user may read or write by its
// owner, mode and access list), so the file checked is the file used. A user is given access to a
// file by an entry of the file's access list.
#pragma once

#include "plat/types.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace plat {

// Who the file is opened for: a user with the groups the system lists for it.
struct FileUser {
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
};

inline constexpr unsigned kFileRead = 4;
inline constexpr unsigned kFileWrite = 2;

// Whether the user may read and/or write (as asked) the open file, judged by its owner, its mode
// and its access list as the kernel judges them; root may always.
bool userMayAccess(int fd, const FileUser& user, unsigned access);

// One file opened for a user.
class UserFile {
public:
    UserFile() = default;
    ~UserFile() { close(); }
    UserFile(UserFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UserFile& operator=(UserFile&& other) noexcept;
    UserFile(const UserFile&) = delete;
    UserFile& operator=(const UserFile&) = delete;

    // Opens an existing file for reading (kFileRead) or reading and writing (kFileWrite added):
    // ERROR_SUCCESS; ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND; ERROR_ACCESS_DENIED for a link, a
    // file that is not a regular one, or one the user may not access so.
    DWORD open(const std::filesystem::path& p, const FileUser& user, unsigned access);
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

    // The file's size; -1 when it cannot be read.
    long long size() const;
    // Reads the whole file from its start (at most limit bytes): ERROR_SUCCESS,
    // ERROR_BUFFER_OVERFLOW when it is longer, ERROR_READ_FAULT.
    DWORD readAll(std::vector<char>& out, std::size_t limit) const;
    // Cuts the file to nothing and writes the bytes: ERROR_SUCCESS or ERROR_WRITE_FAULT.
    DWORD replaceContents(const void* data, std::size_t size);
    // Writes the file's contents to dest (made 0600 when new; a link there is refused). exclusive:
    // dest must not exist; else an existing file is replaced in place. A file longer than limit is
    // refused before anything is written, and one that grows past it while copied stops there; a
    // failed copy leaves dest empty (a new one removed). ERROR_SUCCESS, ERROR_FILE_EXISTS,
    // ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND, ERROR_READ_FAULT, ERROR_WRITE_FAULT,
    // ERROR_FILE_TOO_LARGE.
    DWORD copyTo(const std::filesystem::path& dest, bool exclusive,
                 std::uint64_t limit = std::numeric_limits<std::uint64_t>::max()) const;

private:
    int fd_ = -1;
};

// Adds to the file's access list an entry giving the user read, write and execute (widening the
// user's entry when there is one), without following a link at the path's end: ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_NOT_SUPPORTED (no access lists there).
DWORD grantFileAccess(const std::filesystem::path& p, std::uint32_t uid);

// A folder of this user's that only it may enter, made when missing: false when it cannot be made
// or the path is a link, another user's or open to others.
bool privateFolder(const std::filesystem::path& p);

} // namespace plat
