// The long calls of the pipe's requests (connection and account checks, named files' intakes) on
// threads of their own, so that a device slow to answer or a large file holds up neither the pipe
// nor the sends: the callers take turns,
// one call of a caller at a time, at most kThreads calls at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace faxrelay {

class DeviceCallRunner {
public:
    static constexpr std::size_t kThreads = 4;

    DeviceCallRunner() = default;
    ~DeviceCallRunner();
    DeviceCallRunner(const DeviceCallRunner&) = delete;
    DeviceCallRunner& operator=(const DeviceCallRunner&) = delete;

    // Queues the owner's call (the threads start with the first); false once stopped.
    bool Post(std::uint32_t owner, std::function<void()> call);
    // Ends the threads: the calls running finish first, the ones still queued are let go unrun.
    void Stop();

private:
    struct Call {
        std::uint32_t owner;
        std::function<void()> run;
    };
    void Run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::list<Call> queue_;
    std::set<std::uint32_t> running_; // owners with a call under way
    std::uint32_t lastOwner_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

} // namespace faxrelay
