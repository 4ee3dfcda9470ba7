#include "tavserver/TavServerStandIn.h"

#include <unistd.h>

#include "TavTaskInfoStandIn.h"

// A table in memory whose events are recorded.
TavServerStandIn::TavServerStandIn() : record_(std::make_shared<Record>())
{
    std::weak_ptr<Record> record = record_;
    table_ = std::make_shared<TavTaskTable>(std::nullopt, [record](const TavTaskEvent& e) {
        if (auto r = record.lock()) {
            std::lock_guard<std::mutex> l(r->lock);
            r->events.push_back(e);
        }
    });
}

// The table's task for this process's user.
HRESULT TavServerStandIn::CreateTask(ULONG flags, ULONG monitorSize, const BYTE* monitor, ULONG actionSize,
                                     const BYTE* action, ULONG* taskId)
{
    if (monitor == nullptr || action == nullptr || taskId == nullptr)
        return E_INVALIDARG;
    return table_->CreateTask(::geteuid(), flags, std::vector<BYTE>(monitor, monitor + monitorSize),
                              std::vector<BYTE>(action, action + actionSize), *taskId);
}

// Records the deletion and asks the table.
HRESULT TavServerStandIn::DeleteTask(ULONG taskId)
{
    {
        std::lock_guard<std::mutex> l(record_->lock);
        record_->deleted.push_back(taskId);
    }
    return table_->DeleteTask(::geteuid(), taskId);
}

// A task object for a task this user may use.
HRESULT TavServerStandIn::GetTaskInfo(ULONG taskId, ITavTaskInfo** info)
{
    if (info == nullptr)
        return E_POINTER;
    *info = nullptr;
    HRESULT hr = table_->OpenTask(::geteuid(), taskId);
    if (FAILED(hr))
        return hr;
    return plat::com::makeObject<TavTaskInfoStandIn>(table_, taskId, ::geteuid())
        ->QueryInterface(ITavTaskInfo::iid, reinterpret_cast<void**>(info));
}

// The live tasks by number.
std::map<ULONG, TavServerStandIn::Task> TavServerStandIn::tasks() const
{
    std::map<ULONG, Task> out;
    for (TavTask& t : table_->Tasks())
        out[t.id] = std::move(t);
    return out;
}

// Every deletion asked for.
std::vector<ULONG> TavServerStandIn::deleted() const
{
    std::lock_guard<std::mutex> l(record_->lock);
    return record_->deleted;
}

// Every task event.
std::vector<TavTaskEvent> TavServerStandIn::events() const
{
    std::lock_guard<std::mutex> l(record_->lock);
    return record_->events;
}

// The stand-in becomes the server.
TavServerStandIn::Installed::Installed() : server_(plat::com::makeObject<TavServerStandIn>())
{
    ComPtr<TavServerStandIn> s = server_;
    SetTavTaskManagerFactory([s] { return ComPtr<ITavTaskManager>(s.get()); });
}

// No stand-in any more: the local server again.
TavServerStandIn::Installed::~Installed()
{
    SetTavTaskManagerFactory({});
}
