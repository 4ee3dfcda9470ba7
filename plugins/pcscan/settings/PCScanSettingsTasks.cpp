// The scan-to-PC task of a device: its creation and deletion in the device-task server, the
// device's registration through the main application, the task numbers in the activated-device
// map and the task-data file, and the scan-request address of an existing task.
#include "PCScanSettingsLogic.h"

#include "PCScanTrace.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "pcscan/ScanProfileMgr.h"
#include "pcscan/ScanToPcTaskRecords.h"

#include <plat/text.h>

#include <cwchar>
#include <vector>

namespace {

constexpr ULONG kMonitorBuffer = 4096;
constexpr ULONG kActionBuffer = 2048;

// The task id text as a number; 0 when it is none.
ULONG taskNumber(const std::wstring& id)
{
    wchar_t* end = nullptr;
    const unsigned long n = std::wcstoul(id.c_str(), &end, 10);
    return id.empty() || end == nullptr || *end != 0 ? 0 : static_cast<ULONG>(n);
}

// Erases every entry whose key equals the key letter case aside.
void eraseNoCase(ActivationRecordMap& map, const std::wstring& key)
{
    for (auto it = map.begin(); it != map.end();)
        it = StringUtil::CompareNoCase(it->first, key) == 0 ? map.erase(it) : std::next(it);
}

} // namespace

// The first key of the map equal to the device's ignoring case.
std::wstring PCScanSettingsLogic::TaskIdOf(const std::wstring& deviceKey, std::wstring* storedKey)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (const auto& [key, id] : activatedDevices_)
        if (StringUtil::CompareNoCase(key, deviceKey) == 0) {
            if (storedKey != nullptr)
                *storedKey = key;
            return id;
        }
    return {};
}

// A deleted task, or one the server no longer knows, is gone; any other failure keeps it.
bool PCScanSettingsLogic::RemoveTask(ITavTaskManager& server, ULONG taskId)
{
    const HRESULT hr = server.DeleteTask(taskId);
    return SUCCEEDED(hr) || hr == HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

// The notification runs without the class lock: the main application calls back into the
// credential events on this thread, and may wait for the GUI thread.
int PCScanSettingsLogic::Notify(const wchar_t* name, const std::wstring& text)
{
    return m_uiManager != nullptr ? m_uiManager->NotifyManager(name, text.c_str()) : 0;
}

// Both maps and both files without the device's task.
void PCScanSettingsLogic::ForgetTask(const std::wstring& recordKey, const std::wstring& storedKey)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    eraseNoCase(activationRecords_, recordKey);
    SaveScanActivatedDeviceInfo(false);
    activatedDevices_.erase(storedKey);
    SaveTavInfo();
}

// Registration first (unless quiet), then the task; a failure anywhere changes nothing.
bool PCScanSettingsLogic::ActivateScanForCurrentDevice(const ScanActivationRecord& record, bool activate,
                                                       bool quiet)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::ActivateScanForCurrentDevice");
    scope.Log(std::wstring(L"activate = '") + (activate ? L"true" : L"false") + L"'.");
    auto answer = [&](bool ok) {
        scope.LogReturnValue(ok ? L"true" : L"false");
        return ok;
    };
    if (!quiet) {
        std::wstring text;
        XmlText::SetTagValue(text, L"add", activate ? L"1" : L"0");
        XmlText::SetTagValue(text, L"autoauth", record.autoauth ? L"1" : L"0");
        text += record.ToParamText();
        if (Notify(L"SCAN_TO_PC_ACTIVATE", text) == 0)
            return answer(false);
    }
    ComPtr<ITavTaskManager> server;
    if (FAILED(CreateTavTaskManager(server)) || !server)
        return answer(false);
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!activate) {
        std::wstring storedKey;
        const std::wstring id = TaskIdOf(record.portorip, &storedKey);
        scope.Log(L"Task id = '" + id + L"'.");
        if (id.empty() || !RemoveTask(*server, taskNumber(id)))
            return answer(false);
        scope.Log(L"Task deleted. Task id = '" + id + L"'.");
        ForgetTask(record.portorip, storedKey);
        return answer(true);
    }
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    std::vector<BYTE> monitor(kMonitorBuffer, 0);
    std::vector<BYTE> action(kActionBuffer, 0);
    ULONG monitorSize = kMonitorBuffer;
    ULONG actionSize = kActionBuffer;
    if (record.usb) {
        // The device's own identity unless it authenticates itself (or the capabilities name none).
        const bool own = record.autoauth || mgr->caps_.vid_.empty();
        const std::uint32_t identity =
            own ? ScanToPcTaskRecords::UsbIdentity(record.vid, record.pid)
                : ScanToPcTaskRecords::UsbIdentity(mgr->caps_.vid_, mgr->caps_.pid_);
        if (!ScanToPcTaskRecords::FillUsbMonitor(monitorSize, record, identity, monitor.data()))
            return answer(false);
    } else if (auto it = credentials_.find(record.portorip); it != credentials_.end()) {
        const std::wstring community = m_uiManager != nullptr ? m_uiManager->GetSnmpCommunityName() : L"";
        if (!ScanToPcTaskRecords::FillSnmpScanMonitor(record, it->second.instanceid, community, monitorSize,
                                                      monitor.data()))
            return answer(false);
    }
    if (!ScanToPcTaskRecords::FillInvokeAction(action.data(), actionSize, mgr->GetCallbackClass()))
        return answer(false);
    ULONG taskId = 0;
    if (FAILED(server->CreateTask(0x80, monitorSize, monitor.data(), actionSize, action.data(), &taskId)))
        return answer(false);
    scope.Log(L"Task created. Task id = '" + std::to_wstring(taskId) + L"'.");
    activatedDevices_[plat::toLowerAscii(record.portorip)] = std::to_wstring(taskId);
    eraseNoCase(activationRecords_, record.portorip);
    activationRecords_[record.portorip] = record;
    SaveTavInfo();
    SaveScanActivatedDeviceInfo(false);
    return answer(true);
}

// The task alone; the maps keep it while the server still holds it.
bool PCScanSettingsLogic::DeleteScan2PCTaskforDevice(const std::wstring& deviceKey)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::DeleteScan2PCTaskforDevice");
    std::wstring storedKey;
    const std::wstring id = TaskIdOf(deviceKey, &storedKey);
    scope.Log(L"Task id = '" + id + L"'.");
    ComPtr<ITavTaskManager> server;
    bool ok = !id.empty() && SUCCEEDED(CreateTavTaskManager(server)) && server &&
              RemoveTask(*server, taskNumber(id));
    if (ok) {
        scope.Log(L"Task deleted. Task id = '" + id + L"'.");
        ForgetTask(deviceKey, storedKey);
    }
    scope.LogReturnValue(ok ? L"true" : L"false");
    return ok;
}

// The instance id into the task's scan-request address: stopped, rewritten, started, saved.
bool PCScanSettingsLogic::ModifyScanToPcTavTaskCredential(const std::wstring& deviceKey)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::ModifyScanToPcTavTaskCredential");
    const ULONG taskId = taskNumber(TaskIdOf(deviceKey));
    if (taskId == 0) {
        scope.LogReturnValue(L"FALSE");
        return false;
    }
    auto answer = [&](bool ok) {
        scope.LogReturnValue(ok ? L"true" : L"false");
        return ok;
    };
    ComPtr<ITavTaskManager> server;
    if (FAILED(CreateTavTaskManager(server)) || !server)
        return answer(false);
    std::wstring instanceId;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        if (auto it = credentials_.find(deviceKey); it != credentials_.end())
            instanceId = it->second.instanceid;
    }
    ComPtr<ITavTaskInfo> info;
    if (instanceId.empty() || FAILED(server->GetTaskInfo(taskId, info.put())) || !info)
        return answer(false);
    std::vector<BYTE> monitor(kMonitorBuffer, 0);
    ULONG size = 0;
    if (FAILED(info->GetMonitor(kMonitorBuffer, monitor.data(), &size)) || size <= 12 ||
        size > kMonitorBuffer ||
        !ScanToPcTaskRecords::SetScanRequestAddress(monitor.data(), size, instanceId))
        return answer(false);
    info->Stop();
    const bool ok = SUCCEEDED(info->SetMonitor(size, monitor.data())) && SUCCEEDED(info->Start()) &&
                    SUCCEEDED(info->Save());
    return answer(ok);
}

// The activated-device map as the task-data file.
void PCScanSettingsLogic::SaveTavInfo()
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::SaveTavInfo");
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!TavDataFile::Save(taskDataFilePath_, activatedDevices_))
        scope.Log(L"The task-data file was not written.");
}
