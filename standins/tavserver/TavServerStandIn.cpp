#include "tavserver/TavServerStandIn.h"

// Keeps the records and answers the next number.
HRESULT TavServerStandIn::CreateTask(ULONG flags, ULONG monitorSize, const BYTE* monitor, ULONG actionSize,
                                     const BYTE* action, ULONG* taskId)
{
    if (monitor == nullptr || action == nullptr || taskId == nullptr || monitorSize < 12)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> l(lock_);
    Task t;
    t.flags = flags;
    t.monitor.assign(monitor, monitor + monitorSize);
    t.action.assign(action, action + actionSize);
    *taskId = next_;
    tasks_[next_++] = std::move(t);
    return S_OK;
}

// Forgets the task; an unknown number fails.
HRESULT TavServerStandIn::DeleteTask(ULONG taskId)
{
    std::lock_guard<std::mutex> l(lock_);
    deleted_.push_back(taskId);
    return tasks_.erase(taskId) ? S_OK : E_FAIL;
}

// The tasks alive.
std::map<ULONG, TavServerStandIn::Task> TavServerStandIn::tasks() const
{
    std::lock_guard<std::mutex> l(lock_);
    return tasks_;
}

// Every deletion asked for, in order.
std::vector<ULONG> TavServerStandIn::deleted() const
{
    std::lock_guard<std::mutex> l(lock_);
    return deleted_;
}

// The stand-in becomes the server.
TavServerStandIn::Installed::Installed() : server_(std::make_shared<TavServerStandIn>())
{
    std::shared_ptr<TavServerStandIn> s = server_;
    SetTavTaskManagerFactory([s] { return s; });
}

// No server any more.
TavServerStandIn::Installed::~Installed()
{
    SetTavTaskManagerFactory({});
}
