// One end of an anonymous pipe, as a started program's standard stream is connected to it
// (plat/process.h). Reads can ask first how many bytes wait or wait a while for some; a write
// writes all its bytes and fails (without a signal) once the reading side has gone.
#pragma once

#include "plat/types.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace plat {

class Pipe {
public:
    Pipe() = default;
    // Takes over an open descriptor.
    explicit Pipe(int fd) : fd_(fd) {}
    ~Pipe() { close(); }
    Pipe(Pipe&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Pipe& operator=(Pipe&& other) noexcept;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // Makes a pipe: its read end and its write end, neither inherited by programs started later.
    static bool create(Pipe& readEnd, Pipe& writeEnd);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Closes the end; nothing when it is closed.
    void close();

    // The number of bytes that can be read now; -1 on an error or a closed end.
    long available() const;
    // Waits at most timeoutMs for bytes (or the writer's end); true when a read would not block.
    bool waitReadable(int timeoutMs) const;
    // Reads at most size bytes: the count, 0 at the end of the stream, -1 on an error.
    ssize_t read(void* buffer, std::size_t size);
    // Writes every byte; false on an error (EPIPE once the reader has gone).
    bool write(std::string_view bytes);

private:
    int fd_ = -1;
};

// Named pipes of the local computer, "\\.\pipe\<name>": a message-mode pipe is a SOCK_SEQPACKET
// socket of that name in the machine's runtime folder (plat/folders.h). The socket's path; empty
// when the text names no local pipe (another computer, no name, a name with "/" or "." or "..").
std::filesystem::path namedPipeSocket(std::wstring_view pipeName);

// One exchange with a message-mode pipe's server: connects (waiting for a free instance), writes the
// request as one message, reads one reply message into `reply` (at most replyCapacity bytes) and
// closes. The server must run as root, as this user or as the owner of the runtime folder. The whole
// exchange ends after timeoutMs on the process's clock. A Win32 error number: ERROR_SUCCESS;
// ERROR_INVALID_NAME; ERROR_FILE_NOT_FOUND (no such pipe, nobody serving it); ERROR_ACCESS_DENIED
// (another user's server); ERROR_SEM_TIMEOUT; ERROR_BROKEN_PIPE (closed without a reply);
// ERROR_MORE_DATA (the reply was longer: its first replyCapacity bytes are in `reply`).
DWORD callNamedPipe(std::wstring_view pipeName, std::string_view request, std::string& reply,
                    std::size_t replyCapacity, std::uint64_t timeoutMs);

} // namespace plat
