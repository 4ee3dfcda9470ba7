// A thread of the alert program with a message queue of its own: ready before the thread runs,
// woken and ended only by the messages posted to it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Alert {

// The thread messages.
inline constexpr unsigned WM_EVENT_NOTIFY = 0x400 + 100;
inline constexpr unsigned WM_THREAD_EXIT = 0x400 + 101;
inline constexpr unsigned WM_EVENT_HIDE = 0x400 + 102;
inline constexpr unsigned WM_EVENT_SHOW = 0x400 + 103;
inline constexpr unsigned WM_QUIT_THREAD = 0x0012;
// A page event of an alert window, carried to its thread with its data.
inline constexpr unsigned WM_PAGE_EVENT = 0x400 + 110;

struct ThreadMessage {
    unsigned message = 0;
    std::wstring event;
    std::wstring data;
};

class AlertThread {
public:
    using Proc = std::function<void(AlertThread&)>;

    // The queue first, then the thread running the procedure.
    explicit AlertThread(Proc proc);
    // Joins the thread when it was not joined.
    ~AlertThread();
    AlertThread(const AlertThread&) = delete;
    AlertThread& operator=(const AlertThread&) = delete;

    // Queues a message; false once the thread has left its loop.
    bool Post(unsigned message, std::wstring event = {}, std::wstring data = {});
    // The next message, waiting for one.
    ThreadMessage Get();
    // Set by the procedure as it leaves.
    bool Ended() const { return ended_.load(); }
    // Waits for the thread; a second call does nothing.
    void Join();
    // Whether the caller runs on this thread.
    bool IsCurrent() const { return std::this_thread::get_id() == id_.load(); }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<ThreadMessage> queue_;
    std::atomic<bool> ended_{false};
    std::atomic<std::thread::id> id_{};
    std::thread thread_;
};

} // namespace Alert
