// The scanner byte side of a simulated device: request and reply exchanges played in turn, on a TCP
// port the test names and on the USB bulk side, with every request kept.
//
// A scanner protocol is the data source's own, so the device knows no frames: an exchange waits for
// as many bytes as its request holds (on USB, bytes that begin like the request), keeps them, and
// answers its reply whole, in pieces, cut short (the TCP connection then closes), or not at all.
// A deaf exchange reads nothing more, as a peer whose buffers are full.
#pragma once

#include "devsim/frames.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace devsim {

struct ScannerExchange {
    enum class Mode { Whole, Pieces, Cut, Silent, Deaf };
    std::string request; // the bytes waited for
    std::string reply;   // what is answered
    Mode mode = Mode::Whole;
    std::size_t piece = 1; // Pieces: bytes per piece
    unsigned gapMs = 0;    // Pieces: pause between pieces
    std::size_t cutAt = 0; // Cut: bytes of the reply sent before it stops

    static ScannerExchange whole(std::string request, std::string reply)
    {
        return {std::move(request), std::move(reply)};
    }
};

// The exchanges in turn (the last one repeating when asked) and the requests taken.
class ScannerScript {
public:
    explicit ScannerScript(std::vector<ScannerExchange> exchanges, bool repeatLast = false);

    // The exchange that waits now; null when the script has run out.
    const ScannerExchange* current() const;
    // Keeps the request and moves to the next exchange.
    void take(std::string request);
    // The requests taken so far, in order.
    std::vector<std::string> requests() const;
    // Bytes that arrived after the script ran out.
    std::string extra() const;
    void addExtra(const std::string& bytes);

private:
    mutable std::mutex lock_;
    std::vector<ScannerExchange> exchanges_;
    bool repeatLast_;
    std::size_t next_ = 0;
    std::vector<std::string> requests_;
    std::string extra_;
};

// The script on a TCP port of a loopback address (IPv4 or IPv6); one connection at a time plays it.
class ScannerPort {
public:
    ScannerPort(std::shared_ptr<ScannerScript> script, std::string ip, std::uint16_t port = 0);
    ~ScannerPort();
    ScannerPort(const ScannerPort&) = delete;
    ScannerPort& operator=(const ScannerPort&) = delete;

    // Listens and serves on a thread of its own; throws std::runtime_error when it cannot listen.
    void start();
    // Stops serving and closes every connection.
    void stop();
    std::uint16_t port() const;
    // Connections accepted so far.
    int connections() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The script as a handler of the USB bulk chain (Device::addUsbHandler); pieces come whole there.
std::unique_ptr<FrameHandler> makeScannerUsbHandler(std::shared_ptr<ScannerScript> script);

} // namespace devsim
