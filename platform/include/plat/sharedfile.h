// A file that several processes keep open for reading and writing at once, read and written at
// offsets, with a lock on the whole file for the span of one operation. The lock belongs to this
// open of the file (an open file description): another open of the same file, in this process or
// another, waits for it; it covers the whole file however long it grows (up to 2^62 bytes), and a
// process that ends drops it.
//
// Beyond that span each process may hold a mark of its own on the file, numbered by its process id,
// which the kernel drops when the process ends: it tells a process that still runs from another
// that has since been given the same id.
#pragma once

#include "plat/types.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace plat {

class SharedFile {
public:
    SharedFile() = default;
    ~SharedFile();
    SharedFile(SharedFile&& o) noexcept;
    SharedFile& operator=(SharedFile&& o) noexcept;
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    // Opens the file for reading and writing, creating it (mode 0600) when it is missing; a link in
    // its last part is refused. False with error() set.
    bool open(const std::filesystem::path& path);
    // Creates a new file of a unique name, the prefix followed by six characters, in the folder
    // (mode 0600), open for reading and writing. False with error() set.
    bool createUnique(const std::filesystem::path& folder, std::string_view prefix);
    // Closes the file; a lock it held goes with it.
    void close();

    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

    // The size in bytes; -1 with error() set on failure.
    std::int64_t size();
    // Reads up to `count` bytes at the offset (fewer at the end of the file); the number read, or -1
    // with error() set.
    std::int64_t readAt(std::uint64_t offset, void* buffer, std::size_t count);
    // Writes all the bytes at the offset; false with error() set.
    bool writeAt(std::uint64_t offset, const void* data, std::size_t count);
    // Cuts or extends the file to the size.
    bool truncate(std::uint64_t size);
    // Brings the file's content to the disk.
    bool flush();

    // Takes the lock on the whole file, waiting (without spinning) while another open holds it.
    bool lock();
    // Lets the lock go.
    bool unlock();

    // Takes this process's mark on the file (through an open of its own, kept until the process
    // ends); again is a no-op. False with error() set.
    bool holdProcessMark();
    // Whether the process of that id holds its mark on the file: Held, Free, or Unknown when it
    // cannot be told.
    enum class Mark { Held, Free, Unknown };
    Mark processMark(std::uint32_t pid);

    // The system error number of the last failure, and its Win32 form.
    int error() const { return error_; }
    DWORD win32Error() const;

private:
    bool fail();

    int fd_ = -1;
    int error_ = 0;
    std::filesystem::path path_;
};

// The Win32 error number that stands for a system error number.
DWORD win32ErrorFromErrno(int e);

} // namespace plat
