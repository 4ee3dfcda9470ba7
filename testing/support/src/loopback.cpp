#include "qvrtest/loopback.h"
#include "qvrtest/loopbacklocks.h"

#include <arpa/inet.h>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <stdexcept>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qvrtest {

// The lock says no other test holds the address, but a process can outlive the test that held it (a
// child left behind by a killed test, a program started by hand, another checkout's older tools),
// and the next holder of the address would meet its sockets.
bool loopbackInUse(int n)
{
    char local[16];
    std::snprintf(local, sizeof local, "%02X00007F:", n); // 127.0.0.N as the kernel prints it
    for (const char* table : {"/proc/net/tcp", "/proc/net/udp"}) {
        const bool tcp = table[10] == 't';
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the heading
        while (std::getline(in, line)) {
            // "  sl  local_address rem_address   st ..."
            char addr[64] = {}, remote[64] = {};
            unsigned state = 0;
            if (std::sscanf(line.c_str(), "%*s %63s %63s %x", addr, remote, &state) != 3)
                continue;
            if (std::string(addr).rfind(local, 0) == 0 && (!tcp || state == 0x0A))
                return true;
        }
    }
    return false;
}

LoopbackAddress::LoopbackAddress()
{
    std::random_device rd;
    int start = static_cast<int>(rd() % 253);
    for (int i = 0; i < 253; ++i) {
        int n = 2 + (start + i) % 253;
        int fd = openLoopbackLock(std::to_string(n));
        if (fd < 0)
            continue;
        // A leftover's address stays locked by nobody: the next one is taken instead.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && !loopbackInUse(n)) {
            fd_ = fd;
            octet_ = n;
            ip_ = "127.0.0." + std::to_string(n);
            return;
        }
        close(fd);
    }
    throw std::runtime_error("no free loopback address");
}

LoopbackAddress::~LoopbackAddress()
{
    if (fd_ >= 0)
        close(fd_);
}

// Takes the lock file of [::1], waiting for its holder.
Ipv6LoopbackLock::Ipv6LoopbackLock()
{
    fd_ = openLoopbackLock("ipv6");
    for (int i = 0; fd_ >= 0 && i < 1200; ++i) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0)
            return;
        usleep(100000);
    }
    if (fd_ >= 0)
        close(fd_);
    throw std::runtime_error("[::1] is held by another test for too long");
}

Ipv6LoopbackLock::~Ipv6LoopbackLock()
{
    if (fd_ >= 0)
        close(fd_);
}

std::uint16_t freePort(const std::string& ip, bool udp)
{
    int s = socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (s < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        throw std::runtime_error("bind failed on " + ip);
    }
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

} // namespace qvrtest
