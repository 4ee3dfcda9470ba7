// Loopback addresses and ports for tests that run side by side.
#pragma once

#include <cstdint>
#include <string>

namespace qvrtest {

// Reserves a loopback address 127.0.0.N (N from 2 to 254, but not 50, scripts/run's) that no other
// test process holds, for the life of the object (a lock file per address in the user's lock
// folder, qvrtest/loopbacklocks.h).
class LoopbackAddress {
public:
    LoopbackAddress();
    ~LoopbackAddress();
    LoopbackAddress(const LoopbackAddress&) = delete;
    LoopbackAddress& operator=(const LoopbackAddress&) = delete;
    const std::string& ip() const { return ip_; }
    int lastOctet() const { return octet_; }

private:
    int fd_ = -1; // set as octet_ is taken
    int octet_ = 0;
    std::string ip_;
};

// Whether a TCP socket listens or a UDP socket is bound on 127.0.0.N in this network namespace: a
// LoopbackAddress passes over such an address although nobody holds its lock.
bool loopbackInUse(int lastOctet);

// Reserves a block of loopback addresses 127.X.0.0/16 (X from 128 to 254, away from the tests'
// 127.0.0.N) that no other process of the user holds and where nothing listens or is bound, for
// the life of the object: the many simulated devices of a benchmark, whose runs go side by side.
class LoopbackBlock {
public:
    LoopbackBlock();
    ~LoopbackBlock();
    LoopbackBlock(const LoopbackBlock&) = delete;
    LoopbackBlock& operator=(const LoopbackBlock&) = delete;
    // The block's address 127.X.b.c.
    std::string ip(int b, int c) const;
    int secondOctet() const { return octet_; }

private:
    int fd_ = -1; // set as octet_ is taken
    int octet_ = 0;
};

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
