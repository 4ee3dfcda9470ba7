// The fax tray's spooler questions off its windows' thread.
#include "SpoolerThread.h"

#include <utility>

namespace faxbeacon {

bool SpoolerThread::Ask(std::function<void()> question)
{
    std::lock_guard<std::mutex> l(lock_);
    if (stopped_)
        return false;
    questions_.push_back(std::move(question));
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
    asked_.notify_one();
    return true;
}

bool SpoolerThread::Busy() const
{
    std::lock_guard<std::mutex> l(lock_);
    return running_ || !questions_.empty();
}

void SpoolerThread::Stop()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> l(lock_);
        stopped_ = true;
        questions_.clear();
        thread = std::move(thread_);
    }
    asked_.notify_all();
    if (thread.joinable())
        thread.join();
}

void SpoolerThread::Run()
{
    std::unique_lock<std::mutex> l(lock_);
    for (;;) {
        asked_.wait(l, [this] { return stopped_ || !questions_.empty(); });
        if (stopped_)
            return;
        std::function<void()> question = std::move(questions_.front());
        questions_.pop_front();
        running_ = true;
        l.unlock();
        question();
        l.lock();
        running_ = false;
    }
}

} // namespace faxbeacon
