// The scan-to-PC program's device-task callback.
#include "TavTaskNotifyCallback.h"

#include "ModuleLock.h"
#include "MonitorRecord.h"
#include "TavS2PCLog.h"

#include <PCScanConfig/IFaxConfig_CALDER.h>
#include <PCScanConfig/IWexConfig_CALDER.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <cstdio>
#include <map>
#include <mutex>

int g_bScanEngineEntered = 0;

namespace {

using s2pcdevice::MonitorRecord;

constexpr ULONG kMonitorBuffer = 4096;

std::mutex g_handlersLock;
std::map<CTavTaskNotifyCallback::EventKind, CTavTaskNotifyCallback::EventHandler> g_handlers;
std::function<void()> g_waitNotice;
bool g_waitNoticeShown = false;

// A line to the debugger output and, when its level is on, to the common logger.
#define CB_LOG(...) S2PC_TRACE_DEBUG(__VA_ARGS__)

// Creates a configuration object for any server context.
template <class I> HRESULT CreateConfig(REFCLSID clsid, plat::com::ComPtr<I>& out)
{
    return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, out);
}

} // namespace

// Makes the object.
CTavTaskNotifyCallback::CTavTaskNotifyCallback()
{
    s2pc::LockModule();
    plat::trace("CTavTaskNotifyCallback::FinalConstruct");
}

// Releases the object.
CTavTaskNotifyCallback::~CTavTaskNotifyCallback()
{
    plat::trace("CTavTaskNotifyCallback::FinalRelease");
    s2pc::UnlockModule();
}

// Sets or clears the handler of one kind of event.
void CTavTaskNotifyCallback::SetEventHandler(EventKind kind, EventHandler handler)
{
    std::lock_guard<std::mutex> lock(g_handlersLock);
    if (handler)
        g_handlers[kind] = std::move(handler);
    else
        g_handlers.erase(kind);
}

// The answer for an event the run cannot take; the user hears once that a request waits.
HRESULT CTavTaskNotifyCallback::LaterRun()
{
    if (s2pc::RunEnding()) {
        CB_LOG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: the run ends, the event goes to the next run");
        return CO_E_SERVER_STOPPING;
    }
    CB_LOG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: the run's job goes on, the event waits for the next run");
    std::function<void()> notice;
    {
        std::lock_guard<std::mutex> lock(g_handlersLock);
        if (!g_waitNoticeShown)
            notice = g_waitNotice;
        g_waitNoticeShown = g_waitNoticeShown || notice != nullptr;
    }
    if (notice)
        notice();
    return RPC_E_SERVERCALL_RETRYLATER;
}

// Sets how the user is told that a request waits.
void CTavTaskNotifyCallback::SetWaitNotice(std::function<void()> notice)
{
    std::lock_guard<std::mutex> lock(g_handlersLock);
    g_waitNotice = std::move(notice);
    g_waitNoticeShown = false;
}

// Runs the handler of a kind, S_OK without one.
HRESULT CTavTaskNotifyCallback::Dispatch(EventKind kind, ULONG taskId, const BYTE* record, std::size_t size,
                                         const BYTE* data)
{
    EventHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handlersLock);
        auto it = g_handlers.find(kind);
        if (it != g_handlers.end())
            handler = it->second;
    }
    return handler ? handler(taskId, record, size, data) : S_OK;
}

// Takes a task's event.
HRESULT CTavTaskNotifyCallback::OnEventNotify(ULONG taskId, ULONG /*data*/, ITavTaskInfo* task)
{
    log4cplus::TraceLogger scope(
        CommonLogger(),
        "long __stdcall CTavTaskNotifyCallback::OnEventNotify(unsigned long,unsigned "
        "long,struct ITavTaskInfo *)",
        __FILE__, __LINE__);
    plat::com::ComPtr<ITavTaskInfo> held(task);
    BYTE monitor[kMonitorBuffer] = {};
    ULONG size = 0;
    if (!task || FAILED(task->GetMonitor(kMonitorBuffer, monitor, &size)) || size > kMonitorBuffer ||
        size < MonitorRecord::kMinSize) {
        CB_LOG("CTavTaskNotifyCallback::OnEventNotify: nMonSize < Tav::MIN_MONITOR_SIZE \n");
        return S_OK;
    }

    BYTE d[8] = {};
    ULONG needed = 0;
    const HRESULT got = task->GetData(8, d, &needed);
    if ((got & 0xFFFF) == 122 || needed > 8)
        CB_LOG(
            "CTavTaskNotifyCallback::OnEventNotify: ERROR_INSUFFICIENT_BUFFER in pTavTaskInfo->GetData \n");
    CB_LOG("CTavTaskNotifyCallback::OnEventNotify: SNMP Data : %x %x %x %x %x %x %x %x \n", d[0], d[1], d[2],
           d[3], d[4], d[5], d[6], d[7]);
    if (FAILED(got))
        return E_FAIL;

    MonitorRecord record(monitor, size);
    switch (record.Type()) {
    case MonitorRecord::kUsbPrint: {
        CB_LOG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: TAV_MONITOR_TYPE_USB_PRINT\n");
        CB_LOG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: before data checking for scan2pc");
        HRESULT hr = S_OK;
        if (d[0] == 0x1B && d[1] == 0x9A)
            hr = Dispatch(EventKind::UsbScan, taskId, monitor, size, d);
        else if (d[0] == 0x1B && d[1] == 0xF3)
            hr = Dispatch(EventKind::UsbFax, taskId, monitor, size, d);
        if (FAILED(hr))
            return hr;
        break;
    }
    case MonitorRecord::kSnmpAgent: {
        CB_LOG("CTavTaskNotifyCallback::OnEventNotify: TAV_MONITOR_TYPE_SNMPAGENT \n");
        const std::string oid = record.Oid();
        if (oid.find(kFaxOid) != std::string::npos) {
            if (HRESULT hr = Dispatch(EventKind::NetworkFax, taskId, monitor, size, d); FAILED(hr))
                return hr;
        }
        if (oid.find(kScanOid) != std::string::npos) {
            if (HRESULT hr = Dispatch(EventKind::NetworkScan, taskId, monitor, size, d); FAILED(hr))
                return hr;
        }
        if (oid.find(kStatusOid) != std::string::npos)
            DeviceStatusHandling(taskId, record.Address(), oid, true);
        break;
    }
    default:
        CB_LOG("CTavTaskNotifyCallback::OnEventNotify: UNKNOWN TYPE from Tav server \n");
        break;
    }
    CB_LOG("CTavTaskNotifyCallback::OnEventNotify: OnEventNotify() - Return S_OK\n");
    return S_OK;
}

// Takes a task's status.
HRESULT CTavTaskNotifyCallback::OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task)
{
    log4cplus::TraceLogger scope(
        CommonLogger(),
        "long __stdcall CTavTaskNotifyCallback::OnStatusNotify(unsigned long,unsigned "
        "long,struct ITavTaskInfo *)",
        __FILE__, __LINE__);
    BYTE monitor[kMonitorBuffer] = {};
    ULONG size = 0;
    if (!task || FAILED(task->GetMonitor(kMonitorBuffer, monitor, &size)) || size > kMonitorBuffer ||
        size < MonitorRecord::kMinSize) {
        CB_LOG("[TavS2PC2] : nMonSize < Tav::MIN_MONITOR_SIZE \n");
        return S_OK;
    }
    MonitorRecord record(monitor, size);
    const std::string oid = record.Oid();
    if ((status >> 16) == 3) {
        if ((status & 0xFFFF) == 0) {
            if (oid.find(kStatusOid) != std::string::npos)
                DeviceStatusHandling(taskId, record.Address(), oid, false);
        } else {
            TaskErrorHandling(taskId, record.Address(), oid);
        }
    }
    CB_LOG(" OnStatusNotify() - Return S_OK\n");
    return S_OK;
}

// The device answers again: both configuration objects hear of it (texts of the caller).
void CTavTaskNotifyCallback::DeviceStatusHandling(ULONG taskId, const std::string& address,
                                                  const std::string& oid, bool fromEvent)
{
    const BSTR device(plat::fromCodePage(address));
    const BSTR oidText(plat::fromCodePage(oid));
    const char* at = fromEvent ? "[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: " : "[TavS2PC2]";
    const char* called = fromEvent ? "[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: " : "[TavS2PC]";

    CB_LOG("%s",
           fromEvent
               ? "[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: Creating instance of CLSID_WexConfig"
               : "[TavS2PC2] : Creating instance of CLSID_WexConfig");
    plat::com::ComPtr<IWexConfig_CALDER> wex;
    HRESULT hr = CreateConfig(CLSID_WexConfig, wex);
    if (FAILED(hr) || !wex) {
        CB_LOG("%sTAV_TASK_ERR_SUCCESS: CoCreateInstance CLSID_WexConfig: Failure %d", at,
               static_cast<int>(hr));
    } else {
        CB_LOG("%sTAV_TASK_ERR_SUCCESS: CoCreateInstance CLSID_WexConfig: Success ", at);
        hr = wex->HandleScan2pcTaskErrorNotification(device, INTERFACE_NW, taskId, oidText);
        CB_LOG("%sTAV_TASK_ERR_SUCCESS: Connection Re-established, called HandleScan2pcUserRegistration(%s) "
               ": %x",
               called, address.c_str(), static_cast<unsigned>(hr));
    }

    CB_LOG("%s",
           fromEvent
               ? "[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: Creating instance of CLSID_QVRFaxConfig"
               : "[TavS2PC2] : Creating instance of CLSID_QVRFaxConfig");
    plat::com::ComPtr<IFaxConfig_CALDER> fax;
    hr = CreateConfig(CLSID_QVRFaxConfig, fax);
    if (FAILED(hr) || !fax) {
        CB_LOG("%sTAV_TASK_ERR_SUCCESS: CoCreateInstance CLSID_QVRFaxConfig: Failure %d", at,
               static_cast<int>(hr));
    } else {
        CB_LOG("%sTAV_TASK_ERR_SUCCESS: CoCreateInstance CLSID_QVRFaxConfig: Success ", at);
        hr = fax->HandleFax2pcTaskErrorNotification(device, INTERFACE_NW, taskId, oidText);
        CB_LOG(
            "%sTAV_TASK_ERR_SUCCESS: Connection Re-established, called HandleFax2pcUserRegistration(%s) : %x",
            called, address.c_str(), static_cast<unsigned>(hr));
    }
}

// A task met an error: the scan or the fax configuration object turns it into a status task.
void CTavTaskNotifyCallback::TaskErrorHandling(ULONG taskId, const std::string& address,
                                               const std::string& oid)
{
    const BSTR device(plat::fromCodePage(address));
    const BSTR oidText(plat::fromCodePage(oid));
    if (oid.find(kScanOid) != std::string::npos) {
        CB_LOG("[TavS2PC2]TAV_TASK_STATUS_ERROR: Creating instance of CLSID_WexConfig");
        plat::com::ComPtr<IWexConfig_CALDER> wex;
        HRESULT hr = CreateConfig(CLSID_WexConfig, wex);
        if (FAILED(hr) || !wex) {
            CB_LOG("[TavS2PC2]TAV_TASK_STATUS_ERROR: CoCreateInstance CLSID_WexConfig: Failure %d",
                   static_cast<int>(hr));
            return;
        }
        CB_LOG("[TavS2PC2]TAV_TASK_STATUS_ERROR: CoCreateInstance CLSID_WexConfig: Success ");
        hr = wex->HandleScan2pcTaskErrorNotification(device, INTERFACE_NW, taskId, oidText);
        CB_LOG("[TavS2PC] Error Detected in Connection, called HandleScan2pcTaskErrorNotification(%s) : %x",
               address.c_str(), static_cast<unsigned>(hr));
    } else if (oid.find(std::string(kFaxOid) + ".") != std::string::npos) {
        CB_LOG("[TavS2PC2]TAV_TASK_STATUS_ERROR: Creating instance of CLSID_QVRFaxConfig");
        plat::com::ComPtr<IFaxConfig_CALDER> fax;
        HRESULT hr = CreateConfig(CLSID_QVRFaxConfig, fax);
        if (FAILED(hr) || !fax) {
            CB_LOG("[TavS2PC2]TAV_TASK_STATUS_ERROR: CoCreateInstance CLSID_QVRFaxConfig: Failure %d",
                   static_cast<int>(hr));
            return;
        }
        CB_LOG("[TavS2PC2]TAV_TASK_STATUS_ERROR: CoCreateInstance CLSID_QVRFaxConfig: Success ");
        hr = fax->HandleFax2pcTaskErrorNotification(device, INTERFACE_NW, taskId, oidText);
        CB_LOG("[TavS2PC] Error Detected in Connection, called HandleScan2pcTaskErrorNotification(%s) : %x",
               address.c_str(), static_cast<unsigned>(hr));
    }
}
