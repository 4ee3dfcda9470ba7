#include "tavserver/TavTaskTable.h"

#include "common/TavRecordReader.h"
#include "common/TavRecordWriter.h"
#include "plat/clock.h"
#include "plat/trace.h"

namespace {

constexpr HRESULT kUnknownTask = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
constexpr HRESULT kNotStored = HRESULT_FROM_WIN32(29); // ERROR_WRITE_FAULT
constexpr HRESULT kOverQuota = HRESULT_FROM_WIN32(1816); // ERROR_NOT_ENOUGH_QUOTA
constexpr std::uint32_t kMessageTrayType = 0x70001;

} // namespace

// A table over the task file, or in memory.
TavTaskTable::TavTaskTable(std::optional<std::filesystem::path> taskFile, EventFunction onEvent, PollFunction poll)
    : onEvent_(std::move(onEvent)), poll_(std::move(poll))
{
    if (taskFile)
        store_.emplace(*taskFile);
}

// Every monitor is stopped, its callback handed back first.
TavTaskTable::~TavTaskTable()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (auto& [id, e] : tasks_)
        stopEntry(e);
}

// The saved tasks, started again where they were saved running.
void TavTaskTable::Load()
{
    if (!store_)
        return;
    TavTaskStore::Contents contents = store_->Load();
    std::lock_guard<std::recursive_mutex> l(lock_);
    nextId_ = std::max(nextId_, contents.nextId);
    for (TavTask& t : contents.tasks) {
        Entry& e = tasks_[t.id];
        e.live = t;
        e.saved = std::move(t);
        if (e.live.running && FAILED(startEntry(e))) {
            plat::tracef("TavTaskTable: saved task %u does not start", e.live.id);
            e.live.running = false;
        }
    }
}

// The task the caller may use: unknown, or another user's, fails; the machine's may be read.
HRESULT TavTaskTable::find(std::uint32_t caller, ULONG taskId, Entry*& entry, bool read)
{
    auto it = tasks_.find(taskId);
    if (it == tasks_.end())
        return kUnknownTask;
    if (it->second.live.owner != caller && !(read && machineTask(it->second.live)))
        return E_ACCESSDENIED;
    entry = &it->second;
    return S_OK;
}

// A spooler task of root's.
bool TavTaskTable::machineTask(const TavTask& task)
{
    return task.owner == kRoot &&
           TavRecordReader(task.monitor.data(), task.monitor.size()).U32(4) == TavTaskRecords::kSpoolerType;
}

// The message-tray task the caller may read.
HRESULT TavTaskTable::findClick(std::uint32_t caller, ULONG taskId, const ClickTask*& task) const
{
    auto it = clickTasks_.find(taskId);
    if (it == clickTasks_.end())
        return kUnknownTask;
    if (it->second.owner != caller)
        return E_ACCESSDENIED;
    task = &it->second;
    return S_OK;
}

// Runs the task: a custom monitor gets its class, record and callback and is due an interval on.
HRESULT TavTaskTable::startEntry(Entry& e)
{
    TavTaskSpec spec;
    HRESULT hr = TavTaskRecords::ReadMonitor(e.live.monitor.data(), e.live.monitor.size(), spec);
    if (FAILED(hr))
        return hr;
    if (spec.monitorClass) {
        auto host = std::make_unique<TavMonitorHost>();
        const ULONG id = e.live.id;
        hr = host->Start(*spec.monitorClass, e.live.monitor,
                         [this, id](ULONG value) { monitorEvent(id, value); });
        if (FAILED(hr))
            return hr;
        e.host = std::move(host);
    }
    e.merge = spec.mergeList;
    e.spooler = spec.spooler;
    if (poll_) {
        e.status = spec.status;
        e.scanRequest = spec.scanRequest;
    }
    if (e.timed()) {
        e.intervalMs = spec.intervalMs;
        e.due = plat::tickMs() + spec.intervalMs;
    }
    e.live.running = true;
    return S_OK;
}

// Stops the task's monitor.
void TavTaskTable::stopEntry(Entry& e)
{
    if (e.host)
        e.host->Stop();
    e.host.reset();
    e.merge.reset();
    e.status.reset();
    e.scanRequest.reset();
    e.spooler.reset();
    e.held.clear();
    e.live.running = false;
}

// Writes the saved form of the owner's tasks.
bool TavTaskTable::store(std::uint32_t owner)
{
    if (!store_)
        return true;
    TavTaskStore::Contents contents;
    contents.nextId = nextId_;
    for (const auto& [id, e] : tasks_)
        if (e.saved.owner == owner)
            contents.tasks.push_back(e.saved);
    return store_->Save(contents, owner);
}

// Checks both records, starts the task and writes it; a task that cannot run is not made.
HRESULT TavTaskTable::CreateTask(std::uint32_t caller, ULONG flags, const std::vector<BYTE>& monitor,
                                 const std::vector<BYTE>& action, ULONG& taskId)
{
    TavTaskSpec spec;
    HRESULT hr = TavTaskRecords::ReadMonitor(monitor.data(), monitor.size(), spec);
    if (SUCCEEDED(hr))
        hr = TavTaskRecords::ReadAction(action.data(), action.size(), spec);
    if (FAILED(hr))
        return hr;
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (nextId_ == 0xFFFFFFFFu)
        return E_FAIL;
    if (caller != kRoot) {
        std::size_t own = 0;
        for (const auto& [id, t] : tasks_)
            own += t.live.owner == caller ? 1 : 0;
        if (own >= kMaxTasksPerUser)
            return kOverQuota;
    }
    Entry e;
    e.live.id = nextId_;
    e.live.owner = caller;
    e.live.flags = flags;
    e.live.monitor = monitor;
    e.live.action = action;
    hr = startEntry(e);
    if (FAILED(hr))
        return hr;
    e.saved = e.live;
    ++nextId_;
    const ULONG id = e.live.id;
    tasks_.emplace(id, std::move(e));
    if (!store(caller)) {
        stopEntry(tasks_[id]);
        tasks_.erase(id);
        return kNotStored;
    }
    taskId = id;
    return S_OK;
}

// The creator, or root, deletes; the monitor is stopped first.
HRESULT TavTaskTable::DeleteTask(std::uint32_t caller, ULONG taskId)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    Entry* e = nullptr;
    HRESULT hr = find(caller, taskId, e);
    if (hr == E_ACCESSDENIED && caller == kRoot) {
        e = &tasks_[taskId];
        hr = S_OK;
    }
    if (FAILED(hr))
        return hr;
    const std::uint32_t owner = e->live.owner;
    stopEntry(*e);
    tasks_.erase(taskId);
    return store(owner) ? S_OK : kNotStored;
}

// The caller's tasks of the product in number order, which is their creation order; every filter
// takes every kind.
HRESULT TavTaskTable::EnumTasks(std::uint32_t caller, ULONG, const GUID& product, std::vector<ULONG>& taskIds)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    taskIds.clear();
    for (const auto& [id, e] : tasks_)
        if (e.live.owner == caller && TavTaskRecords::ActionProduct(e.live.action) == product)
            taskIds.push_back(id);
    return S_OK;
}

// The task, or the message-tray task, exists and is the caller's, or is the machine's.
HRESULT TavTaskTable::OpenTask(std::uint32_t caller, ULONG taskId)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    Entry* e = nullptr;
    const ClickTask* click = nullptr;
    const HRESULT hr = find(caller, taskId, e, true);
    return hr == kUnknownTask ? findClick(caller, taskId, click) : hr;
}

// The monitor record as it now is.
HRESULT TavTaskTable::GetMonitor(std::uint32_t caller, ULONG taskId, std::vector<BYTE>& record)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    Entry* e = nullptr;
    HRESULT hr = find(caller, taskId, e, true);
    if (SUCCEEDED(hr))
        record = e->live.monitor;
    const ClickTask* click = nullptr;
    if (hr == kUnknownTask && SUCCEEDED(hr = findClick(caller, taskId, click)))
        record = click->monitor;
    return hr;
}

// A record the server can read replaces the monitor record; a running task takes it at Start.
HRESULT TavTaskTable::SetMonitor(std::uint32_t caller, ULONG taskId, const std::vector<BYTE>& record)
{
    TavTaskSpec spec;
    HRESULT hr = TavTaskRecords::ReadMonitor(record.data(), record.size(), spec);
    if (FAILED(hr))
        return hr;
    std::lock_guard<std::recursive_mutex> l(lock_);
    Entry* e = nullptr;
    hr = find(caller, taskId, e);
    if (SUCCEEDED(hr))
        e->live.monitor = record;
    return hr;
}

// The data bytes of the task's last event.
HRESULT TavTaskTable::GetData(std::uint32_t caller, ULONG taskId, std::vector<BYTE>& data)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    Entry* e = nullptr;
    HRESULT hr = find(caller, taskId, e, true);
    if (SUCCEEDED(hr))
        data = e->data;
    const ClickTask* click = nullptr;
    if (hr == kUnknownTask && SUCCEEDED(hr = findClick(caller, taskId, click)))
        data.assign(8, 0);
    return hr;
}

// Runs a stopped task with its current record.
HRESULT TavTaskTable::Start(std::uint32_t caller, ULONG taskId)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    Entry* e = nullptr;
    HRESULT hr = find(caller, taskId, e);
    if (FAILED(hr) || e->live.running)
        return hr;
    return startEntry(*e);
}

// Stops a running task.
HRESULT TavTaskTable::Stop(std::uint32_t caller, ULONG taskId)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    Entry* e = nullptr;
    HRESULT hr = find(caller, taskId, e);
    if (SUCCEEDED(hr))
        stopEntry(*e);
    return hr;
}

// The task as it now is becomes its saved form, and the file is written.
HRESULT TavTaskTable::Save(std::uint32_t caller, ULONG taskId)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    Entry* e = nullptr;
    HRESULT hr = find(caller, taskId, e);
    if (FAILED(hr))
        return hr;
    const TavTask before = e->saved;
    e->saved = e->live;
    if (store(caller))
        return S_OK;
    e->saved = before;
    return kNotStored;
}

// The event of a running task, with its data bytes when given.
HRESULT TavTaskTable::Fire(ULONG taskId, ULONG value, const std::optional<std::vector<BYTE>>& data)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    auto it = tasks_.find(taskId);
    if (it == tasks_.end())
        return kUnknownTask;
    if (!it->second.live.running)
        return E_FAIL;
    if (data)
        it->second.data = *data;
    monitorEvent(taskId, value);
    return S_OK;
}

// A read that changed the bytes is kept; it fires when byte 0's level bits meet the mask. A scan
// task fires at every answer of its address: the device answers once for each press.
void TavTaskTable::StatusRead(ULONG taskId, const StatusBytes& bytes)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    auto it = tasks_.find(taskId);
    if (it != tasks_.end() && it->second.scanRequest) {
        Entry& e = it->second;
        e.data.assign(bytes.begin(), bytes.end());
        monitorEvent(taskId, bytes[0]);
        return;
    }
    if (it == tasks_.end() || !it->second.status || bytes == it->second.lastStatus)
        return;
    Entry& e = it->second;
    e.lastStatus = bytes;
    if ((bytes[0] & e.status->mask & kLevelBits) == 0)
        return;
    e.data.assign(bytes.begin(), bytes.end());
    monitorEvent(taskId, bytes[0]);
}

// A status of a running task, straight to its class.
HRESULT TavTaskTable::FireStatus(ULONG taskId, ULONG status)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    auto it = tasks_.find(taskId);
    if (it == tasks_.end())
        return kUnknownTask;
    if (!it->second.live.running)
        return E_FAIL;
    deliver(taskId, status, TavTaskEvent::Kind::Status);
    return S_OK;
}

// Any running spooler task whose mask takes a printer change.
bool TavTaskTable::SpoolerTasksRun() const
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (const auto& [id, e] : tasks_)
        if (e.spooler && (e.spooler->mask & (kPrinterChanges | kJobChanges)) != 0)
            return true;
    return false;
}

// Each spooler task's flags: the changes of its printer (or of every one) under its mask.
void TavTaskTable::SpoolerChanged(const std::vector<TavSpoolerChange>& changes)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    std::vector<std::pair<ULONG, ULONG>> fired;
    for (const auto& [id, e] : tasks_) {
        if (!e.spooler)
            continue;
        ULONG flags = 0;
        for (const TavSpoolerChange& c : changes)
            if (e.spooler->printer.empty() || e.spooler->printer == c.printer)
                flags |= c.flag & e.spooler->mask;
        if (flags != 0)
            fired.emplace_back(id, flags);
    }
    for (const auto& [id, flags] : fired)
        monitorEvent(id, flags);
}

// The owner's message-tray task of the icon (the 12-byte header and the icon's number), numbered
// as a task is; its event goes to the balloon's class at once.
HRESULT TavTaskTable::BalloonClicked(std::uint32_t owner, LONG iconId, const CLSID& clickClass)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    ULONG taskId = 0;
    for (const auto& [id, t] : clickTasks_)
        if (t.owner == owner && t.iconId == iconId)
            taskId = id;
    if (taskId == 0) {
        if (nextId_ == 0xFFFFFFFFu)
            return E_FAIL;
        ClickTask t{owner, iconId, std::vector<BYTE>(16)};
        TavRecordWriter w(t.monitor.data(), t.monitor.size());
        w.U32(0, 0x10000);
        w.U32(4, kMessageTrayType);
        w.U32(12, static_cast<std::uint32_t>(iconId));
        taskId = nextId_++;
        clickTasks_.emplace(taskId, std::move(t));
        // The number is never given again, after a restart too.
        store(owner);
    }
    if (onEvent_)
        onEvent_({taskId, static_cast<ULONG>(iconId), owner, clickClass});
    return S_OK;
}

// A read without an answer changes nothing: a scan task's next answer is a press whatever came
// before it, and a status task keeps the bytes it read last.
void TavTaskTable::StatusSilent(ULONG)
{
}

// One monitor event: held by every running merge task of the task's owner that lists the task,
// else handed on now. Another user's merge task never holds it.
void TavTaskTable::monitorEvent(ULONG taskId, ULONG value)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    auto it = tasks_.find(taskId);
    if (it == tasks_.end() || !it->second.live.running)
        return;
    const std::uint32_t owner = it->second.live.owner;
    bool held = false;
    for (auto& [id, e] : tasks_) {
        if (id == taskId || !e.merge || e.live.owner != owner)
            continue;
        for (ULONG listed : *e.merge)
            if (listed == taskId) {
                e.held[taskId] = value;
                held = true;
            }
    }
    if (!held)
        deliver(taskId, value);
}

// The task's event or status for the action's class, the machine's for every user.
void TavTaskTable::deliver(ULONG taskId, ULONG value, TavTaskEvent::Kind kind)
{
    auto it = tasks_.find(taskId);
    if (it == tasks_.end() || !it->second.live.running || !onEvent_)
        return;
    TavTaskSpec spec;
    const std::vector<BYTE>& action = it->second.live.action;
    if (FAILED(TavTaskRecords::ReadAction(action.data(), action.size(), spec)))
        return;
    onEvent_({taskId, value, it->second.live.owner, spec.actionClass, machineTask(it->second.live), kind});
}

// Hands on each event a merge task holds, once, in task order.
void TavTaskTable::flushMerge(Entry& merge)
{
    std::map<ULONG, ULONG> held;
    held.swap(merge.held);
    for (const auto& [taskId, value] : held)
        deliver(taskId, value);
}

// Each due monitor once, then each due merge task; the next time is an interval on, or an
// interval from now when late.
void TavTaskTable::RunDue(std::uint64_t nowMs)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    std::vector<ULONG> monitors, merges;
    for (auto& [id, e] : tasks_)
        if (e.timed() && e.due <= nowMs)
            (e.merge ? merges : monitors).push_back(id);
    auto step = [&](ULONG id) -> Entry* {
        auto it = tasks_.find(id);
        if (it == tasks_.end() || !it->second.timed())
            return nullptr;
        Entry& e = it->second;
        e.due += e.intervalMs;
        if (e.due <= nowMs)
            e.due = nowMs + e.intervalMs;
        return &e;
    };
    for (ULONG id : monitors) {
        Entry* e = step(id);
        if (e && e->host)
            e->host->Fire();
        else if (e && e->status)
            poll_(id, *e->status);
        else if (e && e->scanRequest)
            poll_(id, *e->scanRequest);
    }
    for (ULONG id : merges)
        if (Entry* e = step(id); e && e->merge)
            flushMerge(*e);
}

// The earliest due time.
std::optional<std::uint64_t> TavTaskTable::NextDue() const
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    std::optional<std::uint64_t> next;
    for (const auto& [id, e] : tasks_)
        if (e.timed() && (!next || e.due < *next))
            next = e.due;
    return next;
}

// The live tasks.
std::vector<TavTask> TavTaskTable::Tasks() const
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    std::vector<TavTask> out;
    for (const auto& [id, e] : tasks_)
        out.push_back(e.live);
    return out;
}
