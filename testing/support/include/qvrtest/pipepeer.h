// A test peer for named pipe clients: a SOCK_SEQPACKET server at a path that serves one exchange
// (or, made with everyExchange, each exchange until it goes). It reads one request message and
// answers what `answer` makes of it; an answer of nullopt sends nothing and holds the connection
// until the client goes or the peer is destroyed.
#pragma once

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qvrtest {

// A bound (not yet listening) SOCK_SEQPACKET socket at the path; -1 on failure.
inline int bindSeqPacket(const std::filesystem::path& path)
{
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

class PipePeer {
public:
    using Answer = std::function<std::optional<std::string>(const std::string& request)>;

    PipePeer(const std::filesystem::path& path, Answer answer, bool everyExchange = false)
        : path_(path), fd_(bindSeqPacket(path)), every_(everyExchange)
    {
        if (fd_ >= 0 && ::listen(fd_, 4) == 0)
            thread_ = std::thread([this, answer = std::move(answer)] { serve(answer); });
    }
    ~PipePeer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.c_str());
        }
    }
    PipePeer(const PipePeer&) = delete;
    PipePeer& operator=(const PipePeer&) = delete;

    bool listening() const { return thread_.joinable(); }
    // Every request read so far, in order (a peer of every exchange).
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> l(lock_);
        return requests_;
    }
    // The request it read, once the exchange is over.
    std::string request()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return request_;
    }

private:
    void serve(const Answer& answer)
    {
        do {
            int c = -1;
            while (!stop_ && c < 0) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0)
                    c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            }
            if (c < 0)
                return;
            std::string buf(1 << 17, '\0');
            const ssize_t n = ::recv(c, buf.data(), buf.size(), 0);
            std::string request;
            if (n >= 0)
                request.assign(buf.data(), static_cast<std::size_t>(n));
            {
                std::lock_guard<std::mutex> l(lock_);
                requests_.push_back(request);
            }
            if (request_.empty())
                request_ = request;
            if (std::optional<std::string> reply = answer(request)) {
                ::send(c, reply->data(), reply->size(), MSG_NOSIGNAL);
            } else {
                while (!stop_) {
                    pollfd p{c, POLLIN, 0};
                    if (::poll(&p, 1, 20) > 0)
                        break; // the client went
                }
            }
            ::close(c);
        } while (every_ && !stop_);
    }

    std::filesystem::path path_;
    int fd_;
    bool every_;
    std::atomic<bool> stop_{false};
    std::string request_;
    std::mutex lock_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace qvrtest
