// A TCP peer on a loopback address for the socket and port tests: it accepts one connection and
// holds it until the test closes or resets it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace fwtest {

class Peer {
public:
    explicit Peer(const std::string& ip);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    std::uint16_t port() const { return port_; }
    // Waits (at most 5 s) for the connection, then closes it (with a reset when asked).
    void end(bool reset);

private:
    int listener_ = -1;
    int conn_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace fwtest
