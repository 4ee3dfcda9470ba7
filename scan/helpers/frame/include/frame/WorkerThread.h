// A thread that can be waited for a while on the injectable clock, and is joined exactly once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace scanframe {

class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread() { join(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs body on a new thread; a thread started before is joined first.
    void start(std::function<void()> body);
    bool started() const { return thread_.joinable(); }
    // Whether the body has returned.
    bool done() const { return !done_ || done_->load(); }
    // Waits at most limitMs on the injectable clock for the body to return; joins it then.
    bool waitFor(std::uint64_t limitMs);
    // Waits for the body without limit and joins; on its own thread it lets it go instead.
    void join();

private:
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> done_;
};

// Waits until done() is true, at most limitMs on the injectable clock; true when it became true.
bool waitOnClock(const std::function<bool()>& done, std::uint64_t limitMs);

} // namespace scanframe
