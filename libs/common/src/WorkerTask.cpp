// The worker task's thread, state and callback.
#include "common/WorkerTask.h"

#include <algorithm>
#include <system_error>

namespace {

// The callback's code of a change from one state to another.
DWORD ChangeCode(DWORD from, DWORD to)
{
    return (from & 0xFFFF) | (to << 16);
}

} // namespace

// Nothing runs yet.
CWorkerTask::CWorkerTask(TaskFunction task, void* owner) : m_owner(owner), m_task(std::move(task)) {}

// The thread is joined before the task's state goes.
CWorkerTask::~CWorkerTask()
{
    Join();
}

// A new thread over the run, after the last one was joined.
bool CWorkerTask::Start()
{
    std::lock_guard<std::mutex> t(m_threadLock);
    if (m_running.load())
        return true;
    // The last run's thread: already past its last step, or this very thread in its last callback.
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_state = StateIdle;
        m_cancel = false;
    }
    m_running.store(true);
    try {
        m_thread = std::thread(&CWorkerTask::Run, this);
    } catch (const std::system_error&) {
        m_running.store(false);
        return false;
    }
    return true;
}

// Asks the task to stop.
void CWorkerTask::Cancel()
{
    DWORD previous;
    {
        std::lock_guard<std::mutex> g(m_lock);
        previous = m_state;
        m_state = StateCancelRequested;
        m_cancel = true;
    }
    Notify(KindStateChange, ChangeCode(previous, StateCancelRequested), S_OK);
}

// Waits for the thread unless this is it (a callback letting its worker go): then it is left to end.
void CWorkerTask::Join()
{
    std::lock_guard<std::mutex> t(m_threadLock);
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

// Whether a cancel was asked for since the run began.
bool CWorkerTask::IsCancelled() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_cancel;
}

// The state under the lock.
DWORD CWorkerTask::GetState() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_state;
}

// The progress, kept within 0 .. 1.
void CWorkerTask::SetProgress(double value)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_progress = std::clamp(value, 0.0, 1.0);
}

// The progress under the lock.
double CWorkerTask::GetProgress() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_progress;
}

// The function told of each change.
void CWorkerTask::SetStateCallback(StateCallback callback)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_callback = callback;
}

// Skips the task when cancelled before it began, else runs it; back to idle in both cases.
void CWorkerTask::Run()
{
    bool skip;
    DWORD previous = StateIdle;
    {
        std::lock_guard<std::mutex> g(m_lock);
        skip = m_cancel;
        if (!skip) {
            previous = m_state;
            m_state = StateRunning;
            m_cancel = false;
        }
    }
    HRESULT hr = S_OK;
    if (!skip) {
        Notify(KindStateChange, ChangeCode(previous, StateRunning), S_OK);
        if (m_task)
            hr = m_task(*this);
    }
    {
        std::lock_guard<std::mutex> g(m_lock);
        previous = m_state;
        m_state = StateIdle;
        m_cancel = false;
    }
    // Not running any more once the callback hears of it: the callback may start the next run or
    // let the worker go, so nothing of it is touched after the call.
    m_running.store(false);
    Notify(KindStateChange, ChangeCode(previous, StateIdle), hr);
}

// The callback outside the lock.
void CWorkerTask::Notify(int kind, DWORD code, HRESULT result)
{
    StateCallback callback;
    {
        std::lock_guard<std::mutex> g(m_lock);
        callback = m_callback;
    }
    if (callback && m_owner)
        callback(m_owner, kind, code, result);
}
