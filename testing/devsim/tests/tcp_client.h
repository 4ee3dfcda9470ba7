// A TCP client for the tests of the simulated device's ports, with a bounded read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace devsimtest {

class Client {
public:
    Client(const std::string& ip, std::uint16_t port);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool connected() const { return connected_; }
    // Sends every byte; a short send fails the test.
    void send(const std::string& s);
    // Reads until `n` bytes came or nothing came for `quietMs`.
    std::string receive(std::size_t n, int quietMs = 2000);

private:
    int fd_ = -1;
    bool connected_ = false;
};

} // namespace devsimtest
