#include "tcp_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace devsimtest {

// Connects to the address and port at once; connected() tells whether it worked.
Client::Client(const std::string& ip, std::uint16_t port)
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// Closes the socket.
Client::~Client()
{
    close(fd_);
}

// Sends the whole text in one call.
void Client::send(const std::string& s)
{
    ASSERT_EQ(::send(fd_, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size()));
}

// Collects what comes until `n` bytes or a quiet spell of `quietMs`.
std::string Client::receive(std::size_t n, int quietMs)
{
    std::string out;
    char buf[4096];
    while (out.size() < n) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, quietMs) <= 0)
            break;
        ssize_t got = recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(got));
    }
    return out;
}

} // namespace devsimtest
