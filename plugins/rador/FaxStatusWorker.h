// One status request at a time on a thread of its own: the plug-in's status line asks the main
// application for the selected device's fax-to-PC status without holding up the page. The thread
// is joined before the next start and when the worker goes, so nothing it uses goes away under it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class FaxStatusWorker {
public:
    FaxStatusWorker() = default;
    ~FaxStatusWorker();
    FaxStatusWorker(const FaxStatusWorker&) = delete;
    FaxStatusWorker& operator=(const FaxStatusWorker&) = delete;

    // Runs the work on a new thread unless one still runs; false when one does.
    bool Start(std::function<void()> work);
    // Whether a started work has not finished yet.
    bool Running() const { return running_.load(std::memory_order_acquire); }
    // Waits for the work that runs, if any.
    void Join();

private:
    std::mutex lock_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};
