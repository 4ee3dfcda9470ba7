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
#include <vector>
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
    // Reads at most size bytes: the count, 0 at the end of the stream, -1 on an error (EAGAIN on a
    // non-blocking end with nothing to read).
    ssize_t read(void* buffer, std::size_t size);
    // Writes every byte; false on an error (EPIPE once the reader has gone; EAGAIN on a non-blocking
    // end that has no room, where a write of at most PIPE_BUF bytes then wrote none).
    bool write(std::string_view bytes);
    // Makes reads and writes of this end return at once where they would wait; false on an error.
    bool setNonBlocking();

private:
    int fd_ = -1;
};

// Named pipes of the local computer, "\\.\pipe\<name>": a message-mode pipe is a SOCK_SEQPACKET
// socket of that name in the machine's runtime folder (plat/folders.h). The socket's path; empty
// when the text names no local pipe (another computer, no name, a name with "/" or "." or "..").
std::filesystem::path namedPipeSocket(std::wstring_view pipeName);

// One end of a connection to a message-mode pipe: a SOCK_SEQPACKET socket, each send one message.
// Waits are bounded on the process's clock.
class PipeConnection {
public:
    PipeConnection() = default;
    explicit PipeConnection(int fd) : fd_(fd) {}
    ~PipeConnection() { close(); }
    PipeConnection(PipeConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    PipeConnection& operator=(PipeConnection&& other) noexcept;
    PipeConnection(const PipeConnection&) = delete;
    PipeConnection& operator=(const PipeConnection&) = delete;

    // Connects to the local pipe's server, waiting at most timeoutMs for a free instance. The server
    // must run as root, as this user or as the owner of the runtime folder. ERROR_SUCCESS;
    // ERROR_INVALID_NAME; ERROR_FILE_NOT_FOUND (no such pipe, nobody serving it); ERROR_ACCESS_DENIED
    // (another user's server); ERROR_PIPE_BUSY (no free instance in time).
    DWORD connect(std::wstring_view pipeName, std::uint64_t timeoutMs);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();
    // Ends the connection both ways, the descriptor kept open: the peer sees it end, and a wait on
    // it in another thread ends at once as if the peer had gone.
    void shutdown();
    // Ends what we send, the descriptor kept open: the peer reads what was sent, then sees our end.
    void shutdownSend();

    // Waits at most timeoutMs for a message (or the peer's end); false when none came in time.
    bool waitMessage(std::uint64_t timeoutMs) const;
    // Whether the peer has ended the connection (closed it, or shut it down); what it sent before
    // may still wait to be read. Does not block.
    bool peerGone() const;
    // The next message's whole length with its first bytes copied into buffer, the message left in
    // place; 0 when none waits, -1 when the peer has gone or on an error. Does not block.
    long peek(void* buffer, std::size_t size) const;
    // Sends one message whole, waiting at most timeoutMs for room: ERROR_SUCCESS, ERROR_SEM_TIMEOUT,
    // ERROR_INVALID_PARAMETER (too long for one message), ERROR_BROKEN_PIPE (the peer went).
    DWORD send(std::string_view message, std::uint64_t timeoutMs);
    // Receives one message (at most capacity bytes kept), waiting at most timeoutMs: ERROR_SUCCESS;
    // ERROR_MORE_DATA (the message was longer: it is taken, its first capacity bytes kept);
    // ERROR_SEM_TIMEOUT; ERROR_BROKEN_PIPE (the peer went).
    DWORD receive(std::string& message, std::size_t capacity, std::uint64_t timeoutMs);
    // The same with an open descriptor passed beside the message (none when fd is -1; the peer's
    // copy is its own); a received one is descriptor (-1 when none came), closed on exec, the
    // caller's to close. A plain receive closes any descriptor that came.
    DWORD sendWithDescriptor(std::string_view message, int fd, std::uint64_t timeoutMs);
    DWORD receiveWithDescriptor(std::string& message, std::size_t capacity, std::uint64_t timeoutMs,
                                int& descriptor);

    // Who is at the other end, as the kernel saw it when the connection was made.
    struct Peer {
        std::uint32_t uid = 0;
        std::uint32_t gid = 0;
        std::int32_t pid = 0;
    };
    bool peer(Peer& out) const;

private:
    int fd_ = -1;
};

// The serving end of a local message-mode pipe: the socket of the pipe's name in the machine's
// runtime folder, which every user may connect to (mode 0666; servers check each caller).
class PipeListener {
public:
    PipeListener() = default;
    ~PipeListener() { close(); }
    PipeListener(const PipeListener&) = delete;
    PipeListener& operator=(const PipeListener&) = delete;

    // First instance only: ERROR_ACCESS_DENIED when a live server holds the name (a socket left by a
    // server that died is replaced); ERROR_INVALID_NAME for no local pipe; another error when the
    // socket cannot be made.
    DWORD listen(std::wstring_view pipeName);
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // A waiting client, without blocking; false when none waits.
    bool accept(PipeConnection& out);
    // Stops serving and removes the socket.
    void close();

private:
    int fd_ = -1;
    int lock_ = -1;
    std::filesystem::path path_;
};

// A descriptor to wait on: for reading (or its peer's end), or for room to write.
struct PollItem {
    int fd = -1;
    bool write = false;
    bool ready = false; // set by waitAny
};
// Waits at most timeoutMs real milliseconds until one of the items is ready; whether one is.
bool waitAny(std::vector<PollItem>& items, int timeoutMs);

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
