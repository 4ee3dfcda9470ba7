#include "statusmonui/GuiJobQueue.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

// The timer goes with the queue.
GuiJobQueue::~GuiJobQueue() = default;

// Every 10 ms while the queue lives.
void GuiJobQueue::Start()
{
    if (m_timer)
        return;
    m_timer = std::make_unique<QTimer>();
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { runQueued(); });
    m_timer->start(10);
}

// At once on the GUI thread; from another thread queued and waited for.
bool GuiJobQueue::Run(std::function<void()> job)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (QThread::currentThread() == app->thread()) {
        job();
        return true;
    }
    auto pending = std::make_shared<PendingJob>();
    pending->job = std::move(job);
    std::unique_lock<std::mutex> l(m_lock);
    if (m_stopped)
        return false;
    m_jobs.push_back(pending);
    return m_done.wait_for(l, std::chrono::seconds(5), [&] { return pending->done || m_stopped; }) &&
           pending->done;
}

// Waiting callers are woken; the calls already queued still run on the GUI thread.
void GuiJobQueue::Stop()
{
    std::lock_guard<std::mutex> l(m_lock);
    m_stopped = true;
    m_done.notify_all();
}

// The calls taken out under the lock, run without it, then marked done.
void GuiJobQueue::runQueued()
{
    std::vector<std::shared_ptr<PendingJob>> jobs;
    {
        std::lock_guard<std::mutex> l(m_lock);
        jobs.swap(m_jobs);
    }
    for (const auto& j : jobs)
        j->job();
    std::lock_guard<std::mutex> l(m_lock);
    for (const auto& j : jobs)
        j->done = true;
    m_done.notify_all();
}
