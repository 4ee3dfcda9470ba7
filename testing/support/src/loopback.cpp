#include "qvrtest/loopback.h"
#include "qvrtest/loopbacklocks.h"

#include <arpa/inet.h>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <stdexcept>
#include <string_view>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qvrtest {

namespace {

// Whether a TCP socket listens or a UDP socket is bound on a local address that `match` takes, as
// the kernel prints it ("0100007F:0277" for 127.0.0.1 port 631).
template <class Match> bool boundWhere(Match match)
{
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
            if (match(std::string_view(addr)) && (!tcp || state == 0x0A))
                return true;
        }
    }
    return false;
}

// Whether anything listens or is bound in 127.X.0.0/16.
bool blockInUse(int x)
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%02X7F:", x); // 127.X.b.c as the kernel prints it: ccbbXX7F
    return boundWhere(
        [&suffix](std::string_view addr) { return addr.size() > 9 && addr.substr(4, 5) == suffix; });
}

} // namespace

// The lock says no other test holds the address, but a process can outlive the test that held it (a
// child left behind by a killed test, a program started by hand, another checkout's older tools),
// and the next holder of the address would meet its sockets.
bool loopbackInUse(int n)
{
    char local[16];
    std::snprintf(local, sizeof local, "%02X00007F:", n); // 127.0.0.N as the kernel prints it
    return boundWhere(
        [&local](std::string_view addr) { return addr.size() > 9 && addr.substr(0, 9) == local; });
}

namespace {

// Takes one of `count` candidates from `first` on, tried from a random one: the first whose lock
// file (`lockName` of it) no other process holds and whose addresses `inUse` finds free. Its lock's
// descriptor into fd; throws `failure` when none is free.
template <class Name, class InUse>
int reserveOne(int first, int count, Name lockName, InUse inUse, int& fd, const char* failure)
{
    std::random_device rd;
    const int start = static_cast<int>(rd() % static_cast<unsigned>(count));
    for (int i = 0; i < count; ++i) {
        const int n = first + (start + i) % count;
        const int lock = openLoopbackLock(lockName(n));
        if (lock < 0)
            continue;
        // A leftover's address stays locked by nobody: the next one is taken instead.
        if (flock(lock, LOCK_EX | LOCK_NB) == 0 && !inUse(n)) {
            fd = lock;
            return n;
        }
        close(lock);
    }
    throw std::runtime_error(failure);
}

} // namespace

namespace {

// 127.0.0.50 is scripts/run's address (the main program against the simulated device), which may run
// beside the tests: candidate n stands for 127.0.0.N with that one left out.
int pastRunAddress(int n)
{
    return n < 50 ? n : n + 1;
}

} // namespace

LoopbackAddress::LoopbackAddress()
    : octet_(pastRunAddress(reserveOne(
          2, 252, [](int n) { return std::to_string(pastRunAddress(n)); },
          [](int n) { return loopbackInUse(pastRunAddress(n)); }, fd_, "no free loopback address"))),
      ip_("127.0.0." + std::to_string(octet_))
{
}

LoopbackAddress::~LoopbackAddress()
{
    if (fd_ >= 0)
        close(fd_);
}

LoopbackBlock::LoopbackBlock()
    : octet_(reserveOne(
          128, 127, [](int x) { return "block-" + std::to_string(x); }, blockInUse, fd_,
          "no free block of loopback addresses"))
{
}

LoopbackBlock::~LoopbackBlock()
{
    if (fd_ >= 0)
        close(fd_);
}

std::string LoopbackBlock::ip(int b, int c) const
{
    return "127." + std::to_string(octet_) + "." + std::to_string(b) + "." + std::to_string(c);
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
