// Calls of other threads handed to the GUI thread: each is queued under a lock, the GUI thread's
// timer runs the queue, and the caller waits for its call (at most five seconds). The calls carry
// copies, so the caller's locks need not be held while it waits.
#pragma once

#include <QTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class GuiJobQueue {
public:
    GuiJobQueue() = default;
    ~GuiJobQueue();
    GuiJobQueue(const GuiJobQueue&) = delete;
    GuiJobQueue& operator=(const GuiJobQueue&) = delete;

    // Starts the GUI thread's timer (called on the GUI thread).
    void Start();
    // Runs the call at once on the GUI thread, else through the queue; false when it did not run.
    bool Run(std::function<void()> job);
    // The workers are stopping: callers waiting for their calls go on at once, and later calls of
    // other threads are not queued (false), so a GUI thread joining a worker never waits for it.
    void Stop();

private:
    // A call another thread asked for.
    struct PendingJob {
        std::function<void()> job;
        bool done = false;
    };
    // Runs the queued calls (GUI thread).
    void runQueued();

    std::unique_ptr<QTimer> m_timer;
    std::mutex m_lock;
    std::condition_variable m_done;
    std::vector<std::shared_ptr<PendingJob>> m_jobs;
    bool m_stopped = false;
};
