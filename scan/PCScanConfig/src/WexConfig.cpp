#include "WexConfig.h"

#include "DeviceCommUtil.h"
#include "FaxSettingsDocument.h"
#include "LogSys.h"
#include "ProgramStarter.h"
#include "RegistrationRequests.h"
#include "ScanProfileListDocument.h"
#include "ScanProfileMgr.h"
#include "ScanToPCMonitor.h"
#include "TaskErrorFlow.h"
#include "Tav_Helper.h"

#include "common/StringUtil.h"

#include "plat/text.h"
#include "plat/trace.h"

namespace PCScanConfig {

namespace {

using plat::com::MemberInfo;
using plat::com::ParamInfo;

// The out text parameter of a member.
constexpr ParamInfo outText(std::wstring_view name)
{
    return {name, VT_BSTR, true};
}

// The scan-request object of the device's scan-to-PC table.
constexpr const wchar_t* kScanRequestOid = L"1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2";

} // namespace

WexConfig::WexConfig()
    : mainAppExeName_(OemProgramName(L"oem.paths.apppaths.properties.qvrapp_exe_name")),
      tandryExeName_(OemProgramName(L"oem.paths.apppaths.properties.tandry_exe_name"))
{
}

// The device's scan-to-PC registration request from the scan credential list.
HRESULT WexConfig::GetNetUserInfo(BSTR* bstrResponse, const BSTR& portOrIp)
{
    if (!bstrResponse)
        return E_POINTER;
    CallLock lock = LockCall();
    *bstrResponse = SysAllocString(ScanProfileMgr::Instance()->GetNetUserInfo(portOrIp.str()).c_str());
    return S_OK;
}

// The device's scan settings document, selected and built under one call lock.
HRESULT WexConfig::GetScanProfileList(BSTR* bstrResponse, const BSTR& portOrIp, int index)
{
    if (!bstrResponse)
        return E_POINTER;
    const std::string device = plat::toUtf8(portOrIp.str());
    plat::trace("WexConfig::GetScanProfileList start");
    plat::tracef("WexConfig::GetScanProfileList: index=%d, portOrIp:%s", index, device.c_str());
    CallLock lock = LockCall();
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    mgr->SelectDevice(portOrIp.str());
    const int count = CountUserProfiles(*mgr);
    plat::tracef("WexConfig::GetScanProfileList: index=%d, portOrIp:%s, intCount=%d", index, device.c_str(),
                 count);
    if (index >= count)
        return S_FALSE;
    std::wstring doc = BuildScanProfileList(*mgr, index);
    // The text up to a first zero character, as SysAllocString takes it; moved when it has none.
    if (doc.find(L'\0') == std::wstring::npos)
        *bstrResponse = BSTR(std::move(doc));
    else
        *bstrResponse = SysAllocString(doc.c_str());
    plat::trace("WexConfig::GetScanProfileList end");
    return S_OK;
}

// Profiles whose format, colour, resolution and size the device has.
HRESULT WexConfig::CountUsableProfiles(int* count, const BSTR& portOrIp)
{
    if (!count)
        return E_POINTER;
    try {
        CallLock lock = LockCall();
        ScanProfileMgr* mgr = ScanProfileMgr::Instance();
        mgr->SelectDevice(portOrIp.str());
        int n = 0;
        for (const auto& profile : mgr->Profiles())
            if (profile->IsUsableOnDevice())
                ++n;
        *count = n;
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

// "0" switches the device's fax-to-PC off: its fax task is deleted. S_FALSE, as that always reports.
HRESULT WexConfig::SetFaxEnableStatus(const BSTR& portOrIp, const BSTR& bstrStaus)
{
    CallLock lock = LockCall();
    return SetFax2PCStatus(portOrIp.str(), bstrStaus.str() == L"0") ? S_OK : S_FALSE;
}

// The device's fax settings document from the PC-fax settings.
HRESULT WexConfig::GetFaxProfile(BSTR* bstrResponse, const BSTR& portOrIp)
{
    if (!bstrResponse)
        return E_POINTER;
    CallLock lock = LockCall();
    *bstrResponse = SysAllocString(GetFaxSettingsXml(LoadFaxSettings(portOrIp.str())).c_str());
    return S_OK;
}

// The device's fax-to-PC registration text from the fax credential list.
HRESULT WexConfig::GetFaxAgentInfo(BSTR* bstrResponse, const BSTR& portOrIp)
{
    if (!bstrResponse)
        return E_POINTER;
    CallLock lock = LockCall();
    *bstrResponse = SysAllocString(BuildFaxAgentRequest(portOrIp.str()).c_str());
    return S_OK;
}

// Registers this PC at the device, or unregisters it when the device left the saved list.
HRESULT WexConfig::HandleScan2pcUserRegistration(const BSTR& portOrIp, INTERFACE_TYPE interfacetype)
{
    try {
        CallLock lock = LockCall();
        const std::wstring device = portOrIp.str();
        ScanProfileMgr* mgr = ScanProfileMgr::Instance();
        const DeviceLookup lookup = mgr->SelectListedDevice(device);
        // A list that cannot be read says nothing about the device: its registration stays.
        if (lookup == DeviceLookup::ListUnreadable) {
            LogSys(L"Device list cannot be read - registration left as it is");
            currentInstanceId_.clear();
            return S_OK;
        }
        const std::wstring type = lookup == DeviceLookup::Found ? L"ADD" : L"DELETE";
        TavTaskMap tasks;
        std::wstring task;
        if (!ScanToPCMonitor::LoadTavTaskStatus(tasks) || !ScanToPCMonitor::GetTavTaskId(device, tasks, task))
            return S_OK;
        const ScanDeviceCaps& caps = mgr->Caps();
        if (interfacetype == INTERFACE_NW)
            RegisterNetworkDevice(device, type, task, caps.lcdPanel_);
        else if (interfacetype == INTERFACE_USB && !caps.lcdPanel_)
            RegisterUsbDevice(device, task, caps.vid_, caps.pid_, caps.modelCode_);
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

void WexConfig::RegisterNetworkDevice(const std::wstring& device, const std::wstring& type,
                                      const std::wstring& task, bool lcdPanel)
{
    ActivationList list;
    ScanToPCMonitor::LoadNWScanActivationData(list);
    ActivationEntry entry;
    if (ScanToPCMonitor::TakeActivationEntry(device, list, entry) && !entry.uniqueId.empty()) {
        std::wstring result;
        const RegistrationReply reply = DeviceCommUtil::ExchangeScanRegistration(
            entry.deviceKey, BuildScanToPcRegistrationXml(entry.userId, entry.password, entry.uniqueId, type),
            entry.instanceId, result);
        if (reply == RegistrationReply::Unreadable) {
            // No answer is no new instance id: no task is changed after it.
            LogSys(L"No answer from the device - Scan2PC task left as it is");
            currentInstanceId_.clear();
        } else if (reply == RegistrationReply::Accepted) {
            LogSys(L"Register Scan2PC result = " + result);
            if (type == L"DELETE" && result == L"DELETE_OK") {
                LogSys(L"Notify for task deletion = " + task);
                StartTandry(task, 0);
            } else {
                currentInstanceId_ = entry.instanceId;
            }
        } else {
            LogSys(result);
            currentInstanceId_.clear();
            if (result == L"REGI_BY" && !lcdPanel) {
                StartTandry(task, 0);
                std::wstring user;
                DeviceCommUtil::CheckCurrentUser(device, user);
                ReportCurrentUser(device, user, false);
            }
            if (result == L"NOT_EXIST") {
                LogSys(L"Notify for task deletion = " + task);
                StartTandry(task, 0);
            }
        }
    }
    ScanToPCMonitor::ClearActivationList(list);
}

void WexConfig::RegisterUsbDevice(const std::wstring& device, const std::wstring& task,
                                  const std::wstring& vid, const std::wstring& pid, const std::wstring& model)
{
    const int vendorId = static_cast<int>(StringUtil::ParseNumber(vid));
    const int productId = static_cast<int>(StringUtil::ParseNumber(pid));
    std::wstring result, user;
    if (ScanToPCMonitor::RegisterLocalUSBUser(vendorId, productId, model, L"ADD", result, user) ||
        result != L"REGI_BY")
        return;
    StartTandry(task, 0);
    ScanToPCMonitor::RegisterLocalUSBUser(vendorId, productId, model, L"CHECK_CURRENT_USER", result, user);
    ReportCurrentUser(device, user, true);
}

void WexConfig::ReportCurrentUser(const std::wstring& device, const std::wstring& user, bool usb)
{
    SaveLEDDeviceData(device, user, usb);
    StartProgram(mainAppExeName_, L"/dblscn");
}

void WexConfig::StartCompanion(const std::wstring& command)
{
    StartProgram(tandryExeName_, command);
}

// The polling interval of a network device's scan task, edited directly.
HRESULT WexConfig::ChangePollingIntervalScan2PC(const BSTR& ipOrHostName, INTERFACE_TYPE interfacetype,
                                                int nInterval)
{
    CallLock lock = LockCall();
    TavTaskMap tasks;
    std::wstring task;
    unsigned long number = 0;
    if (interfacetype == INTERFACE_NW && ScanToPCMonitor::LoadTavTaskStatus(tasks) &&
        ScanToPCMonitor::GetTavTaskId(ipOrHostName.str(), tasks, task) && ParseTaskNumber(task, number))
        Tav_Helper::Instance()->ModifyPollingIntervalInScanToPCTask(number, nInterval);
    return S_OK;
}

// A failing scan task: re-registers an answering device and has the task follow its new instance
// id, or turns the task into a status watch until the device answers again.
HRESULT WexConfig::HandleScan2pcTaskErrorNotification(const BSTR& portOrIp, INTERFACE_TYPE interfacetype,
                                                      unsigned int nTaskID, const BSTR& bstrOID)
{
    static const TaskErrorFlow flow{&ScanToPCMonitor::LoadTavTaskStatus,
                                    kScanRequestOid,
                                    L"Scan2PC",
                                    L"Enter - HandleScan2pcTaskErrorNotification()",
                                    L"Exit - HandleScan2pcTaskErrorNotification",
                                    L"[Scan2PC] This task id is present",
                                    L"Device is offline - Modify task to Poll device status",
                                    L"Enter - Device status OID detected",
                                    false,
                                    L"/SCAN2PC_MODIFYTASK=",
                                    L"/SCAN2PC_MODIFYTTOSTATUS=",
                                    L"/SCAN2PC_MODIFYTTOSCAN="};
    try {
        CallLock lock = LockCall();
        HandleTaskError(
            flow, portOrIp.str(), nTaskID, bstrOID.str(),
            [&] {
                currentInstanceId_.clear();
                HandleScan2pcUserRegistration(portOrIp, interfacetype);
                return currentInstanceId_;
            },
            [this](const std::wstring& command) { StartCompanion(command); });
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

// DISPIDs 1 to 8 in the interface's order.
const plat::com::InterfaceInfo& WexConfig::Info()
{
    static const plat::com::InterfaceInfo info{
        L"IWexConfig_CALDER",
        IID_IWexConfig_CALDER,
        L"IWexConfig_CALDER Interface",
        {MemberInfo{L"GetNetUserInfo", 1, {outText(L"bstrResponse"), {L"portOrIp", VT_BSTR}}},
         MemberInfo{
             L"GetScanProfileList", 2, {outText(L"bstrResponse"), {L"portOrIp", VT_BSTR}, {L"index", VT_I4}}},
         MemberInfo{L"SetFaxEnableStatus", 3, {{L"portOrIp", VT_BSTR}, {L"bstrStaus", VT_BSTR}}},
         MemberInfo{L"GetFaxProfile", 4, {outText(L"bstrResponse"), {L"portOrIp", VT_BSTR}}},
         MemberInfo{L"GetFaxAgentInfo", 5, {outText(L"bstrResponse"), {L"portOrIp", VT_BSTR}}},
         MemberInfo{L"HandleScan2pcUserRegistration", 6, {{L"portOrIp", VT_BSTR}, {L"interfacetype", VT_I4}}},
         MemberInfo{L"ChangePollingIntervalScan2PC",
                    7,
                    {{L"ipOrHostName", VT_BSTR}, {L"interfacetype", VT_I4}, {L"nInterval", VT_I4}}},
         MemberInfo{L"HandleScan2pcTaskErrorNotification",
                    8,
                    {{L"portOrIp", VT_BSTR},
                     {L"interfacetype", VT_I4},
                     {L"nTaskID", VT_UI4},
                     {L"bstrOID", VT_BSTR}}}}};
    return info;
}

// Runs a member with its checked arguments; an out text becomes the result.
HRESULT WexConfig::InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                                plat::com::Variant* result)
{
    BSTR text;
    HRESULT hr = E_FAIL;
    auto kind = [&](UINT i) { return static_cast<INTERFACE_TYPE>(args.number(i)); };
    switch (member.id) {
    case 1:
        hr = GetNetUserInfo(&text, args.text(0));
        break;
    case 2:
        hr = GetScanProfileList(&text, args.text(0), args.number(1));
        break;
    case 3:
        return SetFaxEnableStatus(args.text(0), args.text(1));
    case 4:
        hr = GetFaxProfile(&text, args.text(0));
        break;
    case 5:
        hr = GetFaxAgentInfo(&text, args.text(0));
        break;
    case 6:
        return HandleScan2pcUserRegistration(args.text(0), kind(1));
    case 7:
        return ChangePollingIntervalScan2PC(args.text(0), kind(1), args.number(2));
    default:
        return HandleScan2pcTaskErrorNotification(args.text(0), kind(1),
                                                  static_cast<unsigned>(args.number(2)), args.text(3));
    }
    if (SUCCEEDED(hr) && result)
        *result = VARIANT(std::move(text));
    return hr;
}

} // namespace PCScanConfig
