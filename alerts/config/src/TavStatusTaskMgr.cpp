#include "TavStatusTaskMgr.h"

#include <mutex>
#include <vector>

#include "CustomMon_Helper.h"
#include "OEMFramework/COEMManager.h"
#include "common/TavTaskNotifyCallback.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "tavrecords/TavRecords.h"

namespace {

constexpr ULONG kReportFlags = 0x80;
constexpr std::size_t kCommunityBytes = 260;

std::mutex g_communityLock;
std::wstring g_communityKey;
std::wstring g_communityValue;

// The record's kind in the trace texts.
const char* kindOf(std::uint32_t type)
{
    return type == TAV_MONITOR_TYPE_USB_PRINT ? "usb" : "snmp";
}

// Traces a failed step of a change.
void traceStep(std::uint32_t type, const char* step, HRESULT hr)
{
    if (FAILED(hr))
        plat::tracef("TavStatusTaskMgr::ModifyTask[%s]: spTavTaskInfo->%s() Failed!, hr=%ld[0x%x]",
                     kindOf(type), step, static_cast<long>(hr), static_cast<unsigned>(hr));
}

// The alert program's callback object.
ComPtr<ITavTaskNotifyCallback> alertProgram()
{
    ComPtr<ITavTaskNotifyCallback> callback;
    CoCreateInstance(CLSID_QVRAlert, nullptr, CLSCTX_ALL, callback);
    return callback;
}

} // namespace

// The device's status record and the alert program's action.
ULONG TavStatusTaskMgr::CreateTask(const AlertDeviceEntry& device, std::uint8_t mask, bool report)
{
    CustomMon_Helper::RecordWriter monitor;
    if (device.isusb)
        monitor = [&](BYTE* b, ULONG* n) {
            return TavRecords::FillUSBPrintMonitor(b, n, device.modelname, device.portname, mask);
        };
    else
        monitor = [&](BYTE* b, ULONG* n) {
            return TavRecords::FillSNMPAgentMonitor(b, n, plat::toUtf8(device.Key()),
                                                    plat::toUtf8(GetSnmpCommunityName()), mask);
        };
    return create(monitor, report ? kReportFlags : 0, "CreateTask");
}

// The queue, its driver and no port; the changes of the mask.
ULONG TavStatusTaskMgr::CreateSpoolerTask(const AlertDeviceEntry& device, std::uint32_t mask)
{
    return create(
        [&](BYTE* b, ULONG* n) {
            return TavRecords::FillSpoolerMonitor(b, n, mask, device.printername, device.drivername, L"");
        },
        kReportFlags, "CreateSpoolerTask");
}

// The monitor record with the alert program's action; the task number, 0 (traced) on a failure.
ULONG TavStatusTaskMgr::create(const CustomMon_Helper::RecordWriter& monitor, ULONG flags, const char* what)
{
    if (spTavTaskManager_ == nullptr)
        return 0;
    ULONG taskId = 0;
    const HRESULT hr = CustomMon_Helper::CreateWithRecords(
        spTavTaskManager_, flags, monitor,
        [](BYTE* b, ULONG* n) { return TavRecords::FillInvokeAction(b, n); }, &taskId);
    if (FAILED(hr) || taskId == 0) {
        plat::tracef(
            "TavStatusTaskMgr::%s: spTavTaskManager_->CreateTask Failed!, ulFlags=%lu[0x%x], "
            "ulTaskId=%lu[0x%x], hr=%ld[0x%x]",
            what, static_cast<unsigned long>(flags), static_cast<unsigned>(flags),
            static_cast<unsigned long>(taskId), static_cast<unsigned>(taskId), static_cast<long>(hr),
            static_cast<unsigned>(hr));
        return 0;
    }
    return taskId;
}

// The record read, its mask byte changed, and the task stopped, changed, started and saved.
bool TavStatusTaskMgr::ModifyTask(ULONG taskId, std::uint8_t mask)
{
    ComPtr<ITavTaskInfo> info;
    if (spTavTaskManager_ == nullptr || FAILED(spTavTaskManager_->GetTaskInfo(taskId, info.put())) || !info)
        return false;
    std::vector<BYTE> record(Tav::MONITOR_BUFFER_SIZE, 0);
    ULONG size = 0;
    if (FAILED(info->GetMonitor(static_cast<ULONG>(record.size()), record.data(), &size)) ||
        size <= Tav::MIN_MONITOR_SIZE || size > record.size())
        return false;
    const std::uint32_t type = TavRecords::MonitorType(record.data(), size).value_or(0);
    if (!TavRecords::SetStatusMask(record.data(), size, mask))
        return false;
    traceStep(type, "Stop", info->Stop());
    traceStep(type, "SetMonitor", info->SetMonitor(size, record.data()));
    traceStep(type, "Start", info->Start());
    traceStep(type, "Save", info->Save());
    return true;
}

// 0xFF0005 with the task object, then DeleteTask.
HRESULT NotifyAndDeleteTask(ITavTaskManager* server, ULONG taskId)
{
    ComPtr<ITavTaskInfo> info;
    if (SUCCEEDED(server->GetTaskInfo(taskId, info.put())) && info) {
        if (ComPtr<ITavTaskNotifyCallback> callback = alertProgram())
            callback->OnStatusNotify(taskId, TAV_STATUS_TASK_REMOVED, info.get());
    }
    return server->DeleteTask(taskId);
}

// Task 0, 0xFF0006, no task object.
void NotifyAlertProgramQuit()
{
    if (ComPtr<ITavTaskNotifyCallback> callback = alertProgram())
        callback->OnStatusNotify(0, TAV_STATUS_QUIT, nullptr);
}

// The two OEM properties once (again while either is empty), then the registry text.
std::wstring GetSnmpCommunityName()
{
    std::wstring key, value;
    {
        std::lock_guard<std::mutex> l(g_communityLock);
        if (g_communityKey.empty() || g_communityValue.empty()) {
            COEMManager oem;
            oem.Initialize();
            oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.snmpcommunityname",
                                 g_communityKey);
            oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", g_communityValue);
            oem.UnInitialize();
        }
        key = g_communityKey;
        value = g_communityValue;
    }
    plat::RegKey reg;
    if (key.empty() || reg.open(HKEY_CURRENT_USER, key, KEY_READ) != ERROR_SUCCESS)
        return {};
    const std::optional<std::wstring> text = reg.getString(value);
    if (!text || (text->size() + 1) * 2 > kCommunityBytes)
        return {};
    return *text;
}
