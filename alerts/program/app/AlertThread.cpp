#include "AlertThread.h"

namespace Alert {

// The queue exists before the thread starts, so nothing posted is lost.
AlertThread::AlertThread(Proc proc)
{
    std::unique_lock<std::mutex> l(lock_);
    thread_ = std::thread([this, proc = std::move(proc)] {
        {
            std::lock_guard<std::mutex> ready(lock_);
            id_.store(std::this_thread::get_id());
        }
        proc(*this);
        std::lock_guard<std::mutex> done(lock_);
        ended_.store(true);
    });
    id_.store(thread_.get_id());
}

// Never left running.
AlertThread::~AlertThread()
{
    Join();
}

// Queued and the thread woken.
bool AlertThread::Post(unsigned message, std::wstring event, std::wstring data)
{
    std::lock_guard<std::mutex> l(lock_);
    if (ended_.load())
        return false;
    queue_.push_back({message, std::move(event), std::move(data)});
    wake_.notify_one();
    return true;
}

// The oldest message.
ThreadMessage AlertThread::Get()
{
    std::unique_lock<std::mutex> l(lock_);
    wake_.wait(l, [this] { return !queue_.empty(); });
    ThreadMessage m = std::move(queue_.front());
    queue_.pop_front();
    return m;
}

// Joined once, never from the thread itself.
void AlertThread::Join()
{
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

} // namespace Alert
