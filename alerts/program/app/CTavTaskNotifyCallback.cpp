#include "CTavTaskNotifyCallback.h"

#include <cstring>

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "tray/AlertSettingsMgr.h"
#include "CQVRAlertApp.h"
#include "alertcore/AlertListLogicClass.h"
#include "alertcore/EventExecutive.h"
#include "alertcore/SMXMLHelper.h"
#include "alertcore/StatusInfoDecoder.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "tavrecords/TavRecords.h"

namespace Alert {

namespace {

constexpr ULONG TAV_STATUS_TASK_REMOVED = 0xFF0005;
constexpr ULONG TAV_STATUS_QUIT = 0xFF0006;

// The first word of a decoded status type, upper-cased (" WARNING", " ERROR" and " Info" as words).
std::wstring typeWord(const std::wstring& type)
{
    const std::size_t begin = type.find_first_not_of(L' ');
    if (begin == std::wstring::npos)
        return {};
    const std::size_t end = type.find(L' ', begin);
    std::wstring word = type.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
    return plat::toUpper(word);
}

// The history record of a warning or an error; a failing write is ignored.
void logAlert(const DeviceStatusEntry& entry, const DEV_INFO& device, const std::wstring& message,
              int errorType, int lowToner)
{
    plat::com::ComPtr<IAlertHistoryLog_CALDER> log;
    if (FAILED(CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_ALL, log)) || !log)
        return;
    AlertHistoryLOG_ record;
    record.ALERTTYPE = lowToner != 0 ? ALERT_TONER : ALERT_DEVICE;
    record.ERRORTYPE = static_cast<::ERRORTYPE>(errorType);
    record.strMessage = message;
    record.modelName = entry.device.preferredModelName;
    record.ipOrPort = device.connectionType == 1 ? device.portName : device.printerName;
    log->LogAlert(&record);
}

// A status task's event: history, the information-status switch, and the alert state.
void onStatusTask(EventExecutive::Event& ev, bool snmp)
{
    const char* name = snmp ? "TAV_MONITOR_TYPE_SNMPAGENT" : "TAV_MONITOR_TYPE_USB_PRINT";
    CQVRAlertApp& app = CQVRAlertApp::Instance();
    EventExecutive local;
    local.Initialize(ev, false);
    const DEV_INFO device = local.Device();
    DeviceStatusEntry entry;
    local.GetAlertXMLNode(ev, entry);
    if (const unsigned char* bytes = ev.DataBytes())
        std::memcpy(entry.status, bytes, 8);
    std::wstring message;
    int lowToner = 0;
    SMXMLHelper helper;
    if (helper.Initialize(device) == 1 && helper.GetStatusString(entry.status, message) == 1) {
        lowToner = helper.LowToner();
        // The history, the state and the list take this one decoding of the bytes.
        entry.statusText = message;
    }
    std::wstring type;
    StatusInfoDecoder(entry.status).DecodeStatusType(type);
    const std::wstring word = typeWord(type);
    const int errorType = word == L"WARNING" ? 1 : word == L"ERROR" ? 2 : 3;
    if ((errorType == 1 || errorType == 2) && !entry.device.preferredModelName.empty())
        logAlert(entry, device, message, errorType, lowToner);
    const std::wstring key = entry.device.connectionType != 0 ? entry.device.portName : entry.device.ipAddress;
    unsigned char bytes[8] = {};
    if (ev.DataBytes() != nullptr)
        std::memcpy(bytes, ev.DataBytes(), 8);
    ev.RegisterForInformationStatus(bytes);
    if (ev.UnregisterForInformationStatus(bytes, [&local] { local.RemoveCurrentDevice(); })) {
        if (snmp)
            plat::tracef("CTavTaskNotifyCallback::OnEventNotify: %s: "
                         "ev.UnregisterForInformationStatus(ev.pData,oEventExec) is true",
                         name);
        return;
    }
    StateControl& states = AlertListLogicClass::Instance()->m_state_mgr;
    if (!IsAlertEnabled(errorType)) {
        if (snmp)
            plat::tracef("CTavTaskNotifyCallback::OnEventNotify: %s: clearAllStates", name);
        states.clearAllStates();
        return;
    }
    if (app.m_evnt_mgr.Initialize(ev, false) == 0)
        plat::tracef("CTavTaskNotifyCallback::OnEventNotify: %s: theApp.m_evnt_mgr.Initialize(ev) failed!", name);
    if (app.m_evnt_mgr.ShowAlertList(0, 0, 0) == 0)
        plat::tracef("CTavTaskNotifyCallback::OnEventNotify: %s: theApp.m_evnt_mgr.ShowAlertList failed!", name);
    const HRESULT hr = states.Update(key, entry.status, entry.statusText, entry);
    if (FAILED(hr))
        plat::tracef("CTavTaskNotifyCallback::OnEventNotify: %s: m_state_mgr.Update failed!, hr=%ld", name,
                     static_cast<long>(hr));
}

// A print-job change: the device's window for the states the settings show. The printing switch
// lets a new job show a window at all; the warning and error switches choose the states.
void onSpooler(EventExecutive::Event& ev, ULONG data)
{
    CQVRAlertApp& app = CQVRAlertApp::Instance();
    const bool added = (data & 0x100) != 0;
    AlertSettingsMgr* settings = AlertSettingsMgr::Instance();
    if (added) {
        app.showWarnings = false;
        app.showErrors = false;
        app.showOther = true;
        settings->Load();
    }
    const bool warnings = settings->onErrorCanContinue;
    const bool errors = settings->onError;
    const bool neither = !warnings && !errors;
    if (!neither && (!added || !settings->onPrinting))
        return;
    EventExecutive& exec = app.m_evnt_mgr;
    exec.Initialize(ev, false);
    exec.HideEventWindow();
    if (warnings && errors) {
        app.showWarnings = true;
        app.showErrors = true;
        if (exec.IsWarningState() || exec.IsErrorState() || exec.IsInfoState())
            exec.ShowEventWindow();
    } else if (warnings) {
        app.showWarnings = true;
        if (exec.IsWarningState() || exec.IsInfoState())
            exec.ShowEventWindow();
    } else if (errors) {
        app.showErrors = true;
        if (exec.IsErrorState() || exec.IsInfoState())
            exec.ShowEventWindow();
    } else if (exec.IsInfoState()) {
        exec.ShowEventWindow();
    }
}

} // namespace

// The settings' warning and error switches.
bool IsAlertEnabled(int kind)
{
    AlertSettingsMgr* settings = AlertSettingsMgr::Instance();
    if (kind == 1)
        return settings->onErrorCanContinue;
    if (kind == 2)
        return settings->onError;
    return false;
}

// One task event, under the callback lock.
HRESULT CTavTaskNotifyCallback::OnEventNotify(ULONG ulTaskID, ULONG ulData, ITavTaskInfo* task)
{
    CQVRAlertApp& app = CQVRAlertApp::Instance();
    std::lock_guard<std::recursive_mutex> l(app.callbackLock);
    app.callbackInProgress = true;
    plat::com::ComPtr<ITavTaskInfo> hold(task);
    EventExecutive::Event ev;
    ev.Initialize(task, ulTaskID, ulData);
    AlertSettingsMgr::Instance()->Load();
    const std::uint32_t type = ev.MonitorType();
    plat::tracef("CTavTaskNotifyCallback::OnEventNotify: EventType=%ld[0x%x]: ulTaskID=%lu[0x%x], "
                 "ulData=%ld[0x%x]",
                 static_cast<long>(type), type, static_cast<unsigned long>(ulTaskID), ulTaskID,
                 static_cast<long>(ulData), ulData);
    switch (type) {
    case TAV_MONITOR_TYPE_SNMPAGENT:
        onStatusTask(ev, true);
        break;
    case TAV_MONITOR_TYPE_USB_PRINT:
        onStatusTask(ev, false);
        break;
    case TAV_MONITOR_TYPE_SPOOLER:
        onSpooler(ev, ulData);
        break;
    case TAV_MONITOR_TYPE_TRAY_MENU:
        if (ulData == 4 && app.m_evnt_mgr.ShowAlertList(1, 0, 1) == 0)
            plat::trace("CTavTaskNotifyCallback::OnEventNotify: TAV_MONITOR_TYPE_TRAY_MENU:ShowAlertList Failed!");
        break;
    case TAV_MONITOR_TYPE_MSG_TRAY:
        if (app.m_evnt_mgr.ShowAlertList(1, 0, 1) == 0)
            plat::trace("CTavTaskNotifyCallback::OnEventNotify: TAV_MONITOR_TYPE_MSG_TRAY:ShowAlertList Failed!");
        break;
    case TAV_MONITOR_TYPE_CUSTOM_DEVICEALERT:
        AlertListLogicClass::Instance()->m_state_mgr.updateAllStates();
        break;
    case TAV_MONITOR_TYPE_CUSTOM_EMAILALERT:
        AlertListLogicClass::Instance()->LaunchEmailAlert();
        break;
    default:
        break;
    }
    app.callbackInProgress = false;
    bool idle = false;
    {
        std::lock_guard<std::mutex> r(app.registry);
        idle = app.windowThreads.empty() && !app.listThread;
    }
    if (idle)
        app.PostQuit();
    return S_OK;
}

// A device's task going, or the program's end.
HRESULT CTavTaskNotifyCallback::OnStatusNotify(ULONG ulTaskID, ULONG ulStatus, ITavTaskInfo* task)
{
    const ULONG kind = ulStatus == TAV_STATUS_TASK_REMOVED ? 5 : ulStatus == TAV_STATUS_QUIT ? TAV_STATUS_QUIT
                                                                                              : ulStatus >> 16;
    plat::tracef("CTavTaskNotifyCallback::OnStatusNotify: ulTaskID: %lu, ulStatus: %lu",
                 static_cast<unsigned long>(ulTaskID), static_cast<unsigned long>(ulStatus));
    if ((kind == 3 || kind == 5) && task != nullptr) {
        plat::com::ComPtr<ITavTaskInfo> hold(task);
        EventExecutive::Event ev;
        ev.Initialize(task, ulTaskID, ulStatus);
        EventExecutive local;
        if (local.Initialize(ev, true) != 0)
            local.RemoveCurrentDevice();
    } else if (kind == TAV_STATUS_QUIT) {
        CQVRAlertApp::Instance().PostQuit();
    }
    return S_OK;
}

} // namespace Alert
