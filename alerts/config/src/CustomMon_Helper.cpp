#include "CustomMon_Helper.h"

#include <vector>

#include "common/TavTaskManager.h"
#include "plat/trace.h"
#include "tavrecords/TavRecords.h"

namespace {

constexpr ULONG kCustomFlags = 2;

} // namespace

// The record of the type and interval.
bool CustomMon_Helper::FillTavCustomMonitor(std::uint32_t type, BYTE* buffer, ULONG* size, ULONG intervalMs)
{
    if (!TavRecords::FillCustomMonitor(buffer, size, type, intervalMs)) {
        plat::trace("CustomMon_Helper::FillTavCustomMonitor: monitor or its size is not valid!");
        return false;
    }
    return true;
}

// The alert program's action.
bool CustomMon_Helper::FillTavInvokeAction(BYTE* buffer, ULONG* size)
{
    if (!TavRecords::FillInvokeAction(buffer, size)) {
        plat::trace("CustomMon_Helper::FillTavInvokeAction: action or its size is not valid!");
        return false;
    }
    return true;
}

// Both records in zeroed buffers, then CreateTask.
HRESULT CustomMon_Helper::createTask(std::uint32_t type, ULONG* taskId, ULONG intervalMs, bool flagsWanted)
{
    ComPtr<ITavTaskManager> server;
    HRESULT hr = CreateTavTaskManager(server);
    if (FAILED(hr)) {
        plat::tracef("CustomMon_Helper::createTask: CoCreateInstance(CLSID_TavServer) Failed!, hr=%lu[0x%x]",
                     static_cast<unsigned long>(hr), static_cast<unsigned>(hr));
        return hr;
    }
    const ULONG flags = flagsWanted ? kCustomFlags : 0;
    hr = CreateWithRecords(
        server.get(), flags, [&](BYTE* b, ULONG* n) { return FillTavCustomMonitor(type, b, n, intervalMs); },
        &FillTavInvokeAction, taskId);
    if (FAILED(hr)) {
        plat::tracef(
            "CustomMon_Helper::createTask: CreateTask Failed!, ulFlags=%lu[0x%x], ulTaskId=%lu[0x%x], "
            "hr=%ld[0x%x]",
            static_cast<unsigned long>(flags), static_cast<unsigned>(flags),
            static_cast<unsigned long>(*taskId), static_cast<unsigned>(*taskId), static_cast<long>(hr),
            static_cast<unsigned>(hr));
        return E_FAIL;
    }
    return S_OK;
}

// DeleteTask, its failure traced and answered.
HRESULT CustomMon_Helper::deleteTask(ULONG taskId)
{
    if (taskId == 0) {
        plat::tracef("CustomMon_Helper::deleteTask: ulTaskID=%lu[0x%x] is not valid!", 0ul, 0u);
        return E_FAIL;
    }
    ComPtr<ITavTaskManager> server;
    HRESULT hr = CreateTavTaskManager(server);
    if (FAILED(hr))
        return hr;
    hr = server->DeleteTask(taskId);
    if (hr == HRESULT_FROM_WIN32(ERROR_NOT_FOUND))
        return S_OK;
    if (FAILED(hr))
        plat::tracef("CustomMon_Helper::deleteTask: DeleteTask(%lu) Failed!, hr=%ld[0x%x]",
                     static_cast<unsigned long>(taskId), static_cast<long>(hr), static_cast<unsigned>(hr));
    return hr;
}

// The records, then CreateTask.
HRESULT CustomMon_Helper::CreateWithRecords(ITavTaskManager* server, ULONG flags, const RecordWriter& monitor,
                                            const RecordWriter& action, ULONG* taskId)
{
    std::vector<BYTE> m(Tav::MONITOR_BUFFER_SIZE), a(Tav::ACTION_BUFFER_SIZE);
    ULONG monitorSize = Tav::MONITOR_BUFFER_SIZE, actionSize = Tav::ACTION_BUFFER_SIZE;
    if (!monitor(m.data(), &monitorSize) || !action(a.data(), &actionSize))
        return E_FAIL;
    return server->CreateTask(flags, monitorSize, m.data(), actionSize, a.data(), taskId);
}
