#include "pcscan/DeviceStatusWorker.h"

#include "uimanager/IUIManager.h"

#include <cwchar>
#include <vector>

// A worker of that request.
DeviceStatusWorker::DeviceStatusWorker(std::wstring request) : request_(std::move(request)) {}

// Never leaves a worker behind.
DeviceStatusWorker::~DeviceStatusWorker()
{
    Join();
}

// One worker at a time; a finished one is joined before the next starts.
bool DeviceStatusWorker::Start(IUIManager* manager)
{
    if (manager == nullptr)
        return false;
    std::lock_guard<std::mutex> l(lock_);
    if (running_.load())
        return false;
    if (thread_.joinable())
        thread_.join();
    text_ = L"Not Available";
    valid_.store(false, std::memory_order_release);
    running_.store(true);
    thread_ = std::thread(&DeviceStatusWorker::Run, this, manager);
    return true;
}

// Whether a worker has not ended yet.
bool DeviceStatusWorker::Running() const
{
    return running_.load();
}

// The text once valid.
std::wstring DeviceStatusWorker::Answer() const
{
    if (!valid_.load(std::memory_order_acquire))
        return {};
    std::lock_guard<std::mutex> l(lock_);
    return text_.empty() ? std::wstring(L"Not available") : text_;
}

// Valid unless a worker runs.
void DeviceStatusWorker::MarkValid()
{
    std::lock_guard<std::mutex> l(lock_);
    if (!running_.load())
        valid_.store(true, std::memory_order_release);
}

// Waits for the thread, if there is one.
void DeviceStatusWorker::Join()
{
    std::thread ending;
    {
        std::lock_guard<std::mutex> l(lock_);
        ending = std::move(thread_);
    }
    if (ending.joinable())
        ending.join();
}

// The reply in a buffer of 100 characters, cut to 99.
void DeviceStatusWorker::Run(IUIManager* manager)
{
    std::vector<wchar_t> reply(kMaxChars + 1, 0);
    manager->NotifyManagerWithReply(request_.c_str(), L"", reply.data());
    reply[kMaxChars] = 0;
    {
        std::lock_guard<std::mutex> l(lock_);
        text_.assign(reply.data(), std::wcslen(reply.data()));
    }
    valid_.store(true, std::memory_order_release);
    running_.store(false);
}
