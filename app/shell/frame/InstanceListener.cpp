#include "InstanceListener.h"

#include "plat/folders.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::mutex g_instanceLock;
InstanceListener* g_instance = nullptr;

// How long either end waits for the other's record or answer.
constexpr int kIoTimeoutMs = 5000;

// Sets the receive and send time-outs of a socket.
void setTimeouts(int fd, int ms)
{
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Whether the peer of a connected socket runs as this user.
bool peerIsThisUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred &&
           cred.uid == ::geteuid();
}

// Fills a socket address; false when the path does not fit.
bool makeAddress(const std::filesystem::path& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string& s = path.native();
    if (s.empty() || s.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, s.c_str(), s.size());
    return true;
}

// Sends one record to the listener of that name and reads its one-byte answer.
InstanceListener::SendResult sendRecord(const std::wstring& name, std::string_view record)
{
    sockaddr_un addr{};
    if (!makeAddress(InstanceListener::SocketPath(name), addr))
        return InstanceListener::SendResult::noListener;
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return InstanceListener::SendResult::noListener;
    InstanceListener::SendResult result = InstanceListener::SendResult::noListener;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        result = InstanceListener::SendResult::refused;
        setTimeouts(fd, kIoTimeoutMs);
        char answer = 0;
        if (peerIsThisUser(fd) &&
            ::send(fd, record.data(), record.size(), MSG_NOSIGNAL) == ssize_t(record.size()) &&
            ::recv(fd, &answer, 1, 0) == 1) {
            if (answer == InstanceListener::kAnswerTaken)
                result = InstanceListener::SendResult::taken;
            else if (answer == InstanceListener::kAnswerBusy)
                result = InstanceListener::SendResult::busy;
        }
    }
    ::close(fd);
    return result;
}

} // namespace

// Creates the process-wide listener under its lock.
InstanceListener* InstanceListener::Instance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    if (g_instance == nullptr)
        g_instance = new InstanceListener();
    return g_instance;
}

// Deletes the process-wide listener under the same lock.
void InstanceListener::DestroyInstance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

// Stops the thread before the members go.
InstanceListener::~InstanceListener()
{
    Stop();
}

// Keeps the handler run when a request was queued.
void InstanceListener::SetRequestPending(std::function<void()> handler)
{
    requestPending_ = std::move(handler);
}

// Keeps the handler run when a second instance asks for the front.
void InstanceListener::SetActivateHandler(std::function<void()> handler)
{
    activate_ = std::move(handler);
}

// The socket "<name>.sock" in the runtime folder; the name may not name another folder.
std::filesystem::path InstanceListener::SocketPath(const std::wstring& name)
{
    if (name.empty() || name.find_first_of(L"/\\") != std::wstring::npos || name == L"." || name == L"..")
        return {};
    try {
        return plat::runtimeDir() / (plat::toUtf8(name) + ".sock");
    } catch (const std::exception&) {
        return {};
    }
}

// Binds the socket (for this user only) and starts the thread that accepts on it.
bool InstanceListener::Start(const std::wstring& name)
{
    if (name.empty() || running_ || thread_.joinable())
        return false;
    std::filesystem::path path = SocketPath(name);
    sockaddr_un addr{};
    if (!makeAddress(path, addr))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The single-instance lock is held, so a socket left at the path is a dead instance's.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 4) != 0) {
        plat::trace(L"[QVR_WIN] InstanceListener::Start - cannot listen");
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    socketPath_ = path;
    running_ = true;
    thread_ = std::thread([this] { Listen(); });
    return true;
}

// Wakes the thread, waits for it and removes the socket.
void InstanceListener::Stop()
{
    if (thread_.joinable()) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(socketPath_.c_str());
        listenFd_ = -1;
    }
    if (stopFd_ >= 0) {
        ::close(stopFd_);
        stopFd_ = -1;
    }
    running_ = false;
}

// Takes the front request under the queue lock.
std::optional<QVRCommandLineInfo> InstanceListener::TakeRequest()
{
    std::lock_guard<std::mutex> l(queueLock_);
    if (queue_.empty())
        return std::nullopt;
    QVRCommandLineInfo front = queue_.front();
    queue_.pop_front();
    return front;
}

// Sends the command-line record.
InstanceListener::SendResult InstanceListener::SendCommandLine(const std::wstring& name,
                                                               const QVRCommandLineInfo& info)
{
    return sendRecord(name, info.Serialize());
}

// Sends the activation record.
InstanceListener::SendResult InstanceListener::SendActivate(const std::wstring& name)
{
    return sendRecord(name, kActivateRecord);
}

// Accepts one connection at a time until the stop event.
void InstanceListener::Listen()
{
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            break;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (peerIsThisUser(fd))
            Serve(fd);
        else
            plat::trace(L"[QVR_WIN] InstanceListener - hand-over from another user refused");
        ::close(fd);
    }
    running_ = false;
}

// Reads one bounded record and answers taken, busy or refused.
void InstanceListener::Serve(int fd)
{
    setTimeouts(fd, kIoTimeoutMs);
    std::string buffer(QVRCommandLineInfo::kMaxRecordBytes + 1, '\0');
    ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
    char answer = kAnswerRefused;
    std::function<void()> notify;
    if (n > 0 && std::size_t(n) <= QVRCommandLineInfo::kMaxRecordBytes) {
        std::string_view record(buffer.data(), std::size_t(n));
        if (record == kActivateRecord) {
            answer = kAnswerTaken;
            notify = activate_;
        } else if (auto info = QVRCommandLineInfo::Deserialize(record)) {
            std::lock_guard<std::mutex> l(queueLock_);
            if (queue_.empty()) {
                queue_.push_back(*info);
                answer = kAnswerTaken;
                notify = requestPending_;
            } else {
                answer = kAnswerBusy;
            }
        }
    }
    if (notify)
        notify();
    ::send(fd, &answer, 1, MSG_NOSIGNAL);
}
