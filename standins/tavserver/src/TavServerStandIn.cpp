#include "tavserver/TavServerStandIn.h"

#include <algorithm>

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

// The table's list, copied when the buffer holds it.
HRESULT TavServerStandIn::EnumTasks(ULONG filter, REFGUID product, ULONG capacity, ULONG* buffer,
                                    ULONG* count)
{
    if (count == nullptr || (buffer == nullptr && capacity > 0))
        return E_POINTER;
    std::vector<ULONG> ids;
    HRESULT hr = table_->EnumTasks(::geteuid(), filter, product, ids);
    if (FAILED(hr))
        return hr;
    *count = static_cast<ULONG>(ids.size());
    if (ids.size() > capacity)
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    std::copy(ids.begin(), ids.end(), buffer);
    return S_OK;
}

// The stand-in itself is the task manager.
HRESULT TavServerStandIn::GetTaskManager(ULONG, REFIID riid, void** object)
{
    return QueryInterface(riid, object);
}

namespace {

// A call that names only the icon.
TavBalloonCall iconCall(TavBalloonCall::Kind kind, LONG iconId)
{
    TavBalloonCall call;
    call.kind = kind;
    call.owner = ::geteuid();
    call.iconId = iconId;
    return call;
}

} // namespace

// Recorded.
HRESULT TavServerStandIn::PrepareBalloon(LONG iconId)
{
    recordBalloon(iconCall(TavBalloonCall::Kind::Prepare, iconId));
    return S_OK;
}

// Recorded; both classes must be given.
HRESULT TavServerStandIn::ShowBalloon(LONG iconId, ULONG timeoutMs, ULONG iconKind, ULONG reserved,
                                      const CLSID* clickClass, const CLSID* closeClass, const wchar_t* text,
                                      const wchar_t* title)
{
    if (clickClass == nullptr || closeClass == nullptr)
        return E_POINTER;
    recordBalloon({TavBalloonCall::Kind::Show, ::geteuid(), iconId, timeoutMs, iconKind, reserved,
                   *clickClass, *closeClass, text ? text : L"", title ? title : L""});
    return S_OK;
}

// Recorded.
HRESULT TavServerStandIn::HideBalloon(LONG iconId)
{
    recordBalloon(iconCall(TavBalloonCall::Kind::Hide, iconId));
    return S_OK;
}

// Keeps one balloon call.
void TavServerStandIn::recordBalloon(TavBalloonCall call)
{
    std::lock_guard<std::mutex> l(record_->lock);
    record_->balloons.push_back(std::move(call));
}

// Every balloon call.
std::vector<TavBalloonCall> TavServerStandIn::balloons() const
{
    std::lock_guard<std::mutex> l(record_->lock);
    return record_->balloons;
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
