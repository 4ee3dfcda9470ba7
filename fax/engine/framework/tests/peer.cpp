// The loopback TCP peer of the socket and port tests.
#include "peer.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fwtest {

Peer::Peer(const std::string& ip)
{
    sockaddr_storage ss{};
    socklen_t len = 0;
    int family = ip.find(':') == std::string::npos ? AF_INET : AF_INET6;
    if (family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        ::inet_pton(AF_INET, ip.c_str(), &a->sin_addr);
        len = sizeof(sockaddr_in);
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, ip.c_str(), &a->sin6_addr);
        len = sizeof(sockaddr_in6);
    }
    listener_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(listener_, 4) != 0)
        throw std::runtime_error("peer: cannot listen on " + ip);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&ss), &len);
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&ss)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
    thread_ = std::thread([this] {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return;
        conn_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        done_ = true;
    });
}

Peer::~Peer()
{
    if (thread_.joinable())
        thread_.join();
    if (conn_ >= 0)
        ::close(conn_);
    ::close(listener_);
}

void Peer::end(bool reset)
{
    if (thread_.joinable())
        thread_.join();
    if (conn_ < 0)
        return;
    if (reset) {
        linger l{1, 0};
        ::setsockopt(conn_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(conn_);
    conn_ = -1;
}

} // namespace fwtest
