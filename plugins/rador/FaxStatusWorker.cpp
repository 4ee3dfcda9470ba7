#include "FaxStatusWorker.h"

// The thread ended before the worker goes.
FaxStatusWorker::~FaxStatusWorker()
{
    Join();
}

// A finished thread joined, then the work started on a new one.
bool FaxStatusWorker::Start(std::function<void()> work)
{
    std::lock_guard<std::mutex> l(lock_);
    if (running_.load(std::memory_order_acquire))
        return false;
    if (thread_.joinable())
        thread_.join();
    running_.store(true, std::memory_order_release);
    thread_ = std::thread([this, work = std::move(work)] {
        work();
        running_.store(false, std::memory_order_release);
    });
    return true;
}

// The thread, if any, joined.
void FaxStatusWorker::Join()
{
    std::lock_guard<std::mutex> l(lock_);
    if (thread_.joinable())
        thread_.join();
}
