// Datagrams taken off a transport by a reader thread of their own, so that none is lost in a full
// socket buffer while the caller handles the ones before.
#pragma once

#include "snmp/CommInterface.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace snmp::detail {

class ReplyQueue {
public:
    using Clock = std::chrono::steady_clock;

    // One datagram, its sender's text and when it was taken off the socket.
    struct Datagram {
        std::vector<char> data;
        std::string sender;
        Clock::time_point at;
    };

    // Datagrams held at most; the reader waits for room beyond that.
    static constexpr std::size_t capacity = 4096;

    // Starts reading the transport, which nothing else may use until the queue is gone; reading ends
    // at the time given, or earlier when the transport keeps failing.
    ReplyQueue(CommInterface& transport, Clock::time_point until);
    // Stops the reader and joins it.
    ~ReplyQueue();
    ReplyQueue(const ReplyQueue&) = delete;
    ReplyQueue& operator=(const ReplyQueue&) = delete;

    // The oldest datagram held, waiting for one until the deadline; false when none came by then or
    // the reader has ended with none left.
    bool next(Datagram& out, Clock::time_point deadline);

private:
    void read(Clock::time_point until);

    CommInterface& transport_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Datagram> held_;
    bool stop_ = false;
    bool ended_ = false;
    std::thread reader_;
};

} // namespace snmp::detail
