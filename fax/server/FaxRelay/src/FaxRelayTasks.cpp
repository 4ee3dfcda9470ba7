// The fax server's task list and its worker thread: tasks run one at a time, the users' in turn and
// each user's in order of arrival; a finished task goes once its owner has read it, or after a bound.
#include "CFaxRelayModule.h"
#include "FaxRelayTurns.h"

#include <plat/clock.h>
#include <plat/com.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace faxrelay {

// The event sink lives as long as the module: the pipe thread's cancels may reach it at any time.
CFaxRelayModule::CFaxRelayModule() : lastChange_(utcNow()), sink_(plat::com::makeObject<CControlEventHandler>()) {}

CFaxRelayModule::~CFaxRelayModule()
{
    StopWorker();
    pipe_.Stop();
    deviceCalls_.Stop();
}

std::uint32_t CFaxRelayModule::QueueTask(FaxRelayTask task)
{
    std::uint32_t id;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        // From the tick count, but never one a task already has: two tasks of one millisecond
        // differ, and 0 (no task) is never given.
        id = std::max<std::uint32_t>(plat::tickCount(), lastTaskId_ + 1);
        if (id == 0)
            id = 1;
        lastTaskId_ = id;
        task.TaskID = id;
        task.State = TASK_QUEUED;
        task.DoneAtMs = task.ReadAtMs = 0;
        PruneTasks();
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
    return id;
}

FaxRelayTask CFaxRelayModule::GetTaskCopy(std::uint32_t taskId)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (const FaxRelayTask& t : tasks_)
        if (t.TaskID == taskId) {
            FaxRelayTask copy = t;
            copy.UserName.clear(); // a copy for reading never carries the account
            copy.Password.clear();
            return copy;
        }
    return {};
}

FaxRelayTask CFaxRelayModule::TakeNextTask()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    const auto next = NextInTurn(
        tasks_.begin(), tasks_.end(), lastServedUid_, [](const FaxRelayTask& t) { return t.OwnerUid; },
        [](const FaxRelayTask& t) { return t.State == TASK_QUEUED; });
    if (next == tasks_.end())
        return {};
    lastServedUid_ = next->OwnerUid;
    next->State = TASK_RUNNING;
    FaxRelayTask copy = *next;
    // The account goes with the running copy only.
    wipeText(next->UserName);
    wipeText(next->Password);
    return copy;
}

std::size_t CFaxRelayModule::TaskCount()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    return tasks_.size();
}

void CFaxRelayModule::NoteOutcomeRead(std::uint32_t taskId)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (FaxRelayTask& t : tasks_)
        if (t.TaskID == taskId) {
            if (t.State == TASK_DONE && t.ReadAtMs == 0)
                t.ReadAtMs = std::max<std::uint64_t>(plat::tickMs(), 1);
            return;
        }
}

void CFaxRelayModule::PruneTasks()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    const std::uint64_t now = plat::tickMs();
    std::map<std::uint32_t, std::vector<std::list<FaxRelayTask>::iterator>> unread;
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        const FaxRelayTask& t = *it;
        if (t.State != TASK_DONE) {
            ++it;
        } else if (t.ReadAtMs != 0 ? now - t.ReadAtMs >= kTaskReadKeepMs : now - t.DoneAtMs >= kTaskUnreadKeepMs) {
            it = tasks_.erase(it);
        } else {
            if (t.ReadAtMs == 0)
                unread[t.OwnerUid].push_back(it);
            ++it;
        }
    }
    // An owner that never reads its outcomes keeps only its newest ones.
    for (auto& [owner, list] : unread)
        for (std::size_t i = 0; i + kMaxUnreadTasks < list.size(); ++i)
            tasks_.erase(list[i]);
}

HRESULT CFaxRelayModule::RunTask(FaxRelayTask& task)
{
    try {
        switch (task.Type) {
        case TASK_TYPE_NONE:
            return S_OK;
        case TASK_SEND:
            return SendTask(task);
        case TASK_RESEND:
            return ResendTask(task);
        case TASK_QUERY_JOURNAL: {
            std::uint32_t ids[100], states[100], count = 100;
            HRESULT hr = JournalQueryTask(task.DeviceName, task.Community, ids, states, &count);
            if (FAILED(hr))
                return hr;
            ExpireWaitingJobs(nullptr);
            std::vector<FaxJournalEntry> journal;
            const std::uint32_t owner = task.OwnerUid;
            hr = BuildJournal(journal, [owner](const FaxRecord& fax) {
                return OwnsFax(faxpipe::PipeCaller{owner, 0, 0}, fax);
            });
            if (SUCCEEDED(hr)) {
                std::lock_guard<std::recursive_mutex> l(lock_);
                for (FaxRelayTask& t : tasks_)
                    if (t.TaskID == task.TaskID) {
                        t.Journal = std::move(journal);
                        break;
                    }
            }
            return hr;
        }
        default:
            return E_UNEXPECTED;
        }
    } catch (...) {
        return E_UNEXPECTED;
    }
}

namespace {

// A pause of the worker: under a test clock time moves only when the test moves it, so it looks
// again soon.
std::chrono::milliseconds workerPause(std::uint64_t ms)
{
    return std::chrono::milliseconds(plat::realClockInForce() ? ms : std::min<std::uint64_t>(ms, 20));
}

} // namespace

void CFaxRelayModule::PauseWorker(std::uint64_t ms)
{
    if (!plat::realClockInForce()) {
        plat::sleepMs(ms);
        return;
    }
    std::unique_lock<std::mutex> w(wakeLock_);
    wake_.wait_for(w, std::chrono::milliseconds(ms), [this] { return stopWorker_.load(); });
}

void CFaxRelayModule::WorkerThread()
{
    std::uint64_t lastUpdate = plat::tickMs();
    const HRESULT init = CoInitialize(nullptr);
    if (FAILED(init))
        return;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        LoadTrackList();
    }
    while (!stopWorker_) {
        try {
            PruneTasks();
            FaxRelayTask task = TakeNextTask();
            std::chrono::milliseconds pause = workerPause(1000);
            if (task.Type != TASK_TYPE_NONE) {
                const HRESULT hr = RunTask(task);
                wipeText(task.UserName);
                wipeText(task.Password);
                if (hr == kCutByStop)
                    continue; // its end is the next run's to tell
                {
                    std::lock_guard<std::recursive_mutex> l(lock_);
                    for (FaxRelayTask& t : tasks_)
                        if (t.TaskID == task.TaskID) {
                            t.State = TASK_DONE;
                            t.Result = hr;
                            t.DoneAtMs = plat::tickMs();
                            break;
                        }
                }
                pause = workerPause(100);
            } else {
                std::size_t entries;
                {
                    std::lock_guard<std::recursive_mutex> l(lock_);
                    entries = trackList_.size();
                }
                if (entries != 0 && plat::tickMs() - lastUpdate > 1000) {
                    UpdateTrackList();
                    {
                        std::lock_guard<std::recursive_mutex> l(lock_);
                        SaveTrackList();
                    }
                    lastUpdate = plat::tickMs();
                    continue;
                }
            }
            // The pause ends early for a new task or the stop.
            std::unique_lock<std::mutex> w(wakeLock_);
            wake_.wait_for(w, pause, [this] {
                if (stopWorker_)
                    return true;
                std::lock_guard<std::recursive_mutex> l(lock_);
                for (const FaxRelayTask& t : tasks_)
                    if (t.State == TASK_QUEUED)
                        return true;
                return false;
            });
        } catch (...) {
        }
    }
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        SaveTrackList();
    }
    CoUninitialize();
}

HRESULT CFaxRelayModule::StartWorker()
{
    if (worker_.joinable())
        return S_OK;
    {
        // Sends an earlier stop cut off are unknown to this run, as to a new server.
        std::lock_guard<std::recursive_mutex> l(lock_);
        tasks_.remove_if([](const FaxRelayTask& t) { return t.State == TASK_RUNNING; });
    }
    stopWorker_ = false;
    try {
        worker_ = std::thread([this] { WorkerThread(); });
    } catch (const std::system_error&) {
        return E_FAIL;
    }
    return S_OK;
}

void CFaxRelayModule::StopWorker()
{
    if (!worker_.joinable())
        return;
    {
        std::lock_guard<std::mutex> w(wakeLock_);
        stopWorker_ = true;
    }
    wake_.notify_all();
    // A send waiting for the device ends now: the package is cancelled and let go, then the worker
    // ends; it is never left running or killed.
    sink_->Signal();
    worker_.join();
}

SYSTEMTIME CFaxRelayModule::LastChange()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    return lastChange_;
}

void CFaxRelayModule::SetLastChange()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    lastChange_ = utcNow();
}

} // namespace faxrelay
