#include "ReplyQueue.h"

#include "snmp/Codec.h"

#include <algorithm>

namespace snmp::detail {

namespace {

// How long one wait of the reader lasts: the bound on how late it sees the stop.
constexpr int readerSliceMs = 50;
// Failed reads in a row after which the transport is given up.
constexpr int maxFailuresInARow = 64;

} // namespace

// Starts the reader thread.
ReplyQueue::ReplyQueue(CommInterface& transport, Clock::time_point until) : transport_(transport)
{
    reader_ = std::thread([this, until] { read(until); });
}

// Stops the reader and joins it.
ReplyQueue::~ReplyQueue()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    reader_.join();
}

// Takes datagrams off the transport into the queue until stopped, the time given or repeated failures.
void ReplyQueue::read(Clock::time_point until)
{
    std::vector<char> buffer(Codec::replyBufferSize);
    int failures = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> g(lock_);
            changed_.wait(g, [this] { return stop_ || held_.size() < capacity; });
            if (stop_ || Clock::now() >= until || failures >= maxFailuresInARow)
                break;
        }
        int got = static_cast<int>(buffer.size());
        char sender[CommInterface::senderTextSize] = {};
        const int rc = transport_.receiveWithin(buffer.data(), &got, sender, readerSliceMs);
        if (rc == IP_RX_TIMEOUT || rc == IPX_RX_TIMEOUT) {
            failures = 0;
            continue;
        }
        if (rc != 0) {
            // A datagram too large for the buffer is gone with this read; a transport that fails
            // every read is given up after a few.
            ++failures;
            continue;
        }
        failures = 0;
        Datagram d{std::vector<char>(buffer.begin(), buffer.begin() + got), sender, Clock::now()};
        {
            std::lock_guard<std::mutex> g(lock_);
            held_.push_back(std::move(d));
        }
        changed_.notify_all();
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        ended_ = true;
    }
    changed_.notify_all();
}

// The oldest datagram held, or the first to come before the deadline.
bool ReplyQueue::next(Datagram& out, Clock::time_point deadline)
{
    std::unique_lock<std::mutex> g(lock_);
    changed_.wait_until(g, deadline, [this] { return !held_.empty() || ended_; });
    if (held_.empty())
        return false;
    out = std::move(held_.front());
    held_.pop_front();
    g.unlock();
    changed_.notify_all();
    return true;
}

} // namespace snmp::detail
