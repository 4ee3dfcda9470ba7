#include "StatusRefresh.h"

namespace QVR::DetailInfo {

StatusRefresh::~StatusRefresh()
{
    Join();
}

// Takes an ended run's outcome, or starts a run when none reads.
std::wstring StatusRefresh::Ask(std::function<bool()> read)
{
    std::lock_guard<std::mutex> l(lock_);
    if (ended_.has_value()) {
        const bool wrote = *ended_;
        ended_.reset();
        return wrote ? L"true" : L"false";
    }
    if (running_)
        return L"";
    running_ = true;
    worker_ = std::thread([this, read = std::move(read), previous = std::move(worker_)]() mutable {
        if (previous.joinable())
            previous.join();
        const bool wrote = read();
        std::lock_guard<std::mutex> done(lock_);
        running_ = false;
        ended_ = wrote;
    });
    return L"";
}

bool StatusRefresh::Running()
{
    std::lock_guard<std::mutex> l(lock_);
    return running_;
}

// The last worker joins the ones before it.
void StatusRefresh::Join()
{
    std::thread last;
    {
        std::lock_guard<std::mutex> l(lock_);
        last = std::move(worker_);
    }
    if (last.joinable())
        last.join();
}

} // namespace QVR::DetailInfo
