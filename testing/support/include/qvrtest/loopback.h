// Loopback addresses and ports for tests that run side by side.
#pragma once

#include <cstdint>
#include <string>

namespace qvrtest {

// Reserves a loopback address 127.0.0.N (N from 2 to 254) that no other test process holds, for the
// life of the object (a lock file per address in the user's lock folder, qvrtest/loopbacklocks.h).
class LoopbackAddress {
public:
    LoopbackAddress();
    ~LoopbackAddress();
    LoopbackAddress(const LoopbackAddress&) = delete;
    LoopbackAddress& operator=(const LoopbackAddress&) = delete;
    const std::string& ip() const { return ip_; }
    int lastOctet() const { return octet_; }

private:
    std::string ip_;
    int octet_ = 0;
    int fd_ = -1;
};

// Whether a TCP socket listens or a UDP socket is bound on 127.0.0.N in this network namespace: a
// LoopbackAddress passes over such an address although nobody holds its lock.
bool loopbackInUse(int lastOctet);

// Holds [::1] for this test process while it lives: the IPv6 loopback address is one for the whole
// machine, so tests that bind a fixed port on it (SNMP's 161, ...) take turns. Waits up to two
// minutes for another holder; throws std::runtime_error after that.
class Ipv6LoopbackLock {
public:
    Ipv6LoopbackLock();
    ~Ipv6LoopbackLock();
    Ipv6LoopbackLock(const Ipv6LoopbackLock&) = delete;
    Ipv6LoopbackLock& operator=(const Ipv6LoopbackLock&) = delete;
    static constexpr const char* ip = "::1";

private:
    int fd_ = -1;
};

// A TCP or UDP port that is free on the given loopback address at the time of the call.
std::uint16_t freePort(const std::string& ip = "127.0.0.1", bool udp = false);

} // namespace qvrtest
