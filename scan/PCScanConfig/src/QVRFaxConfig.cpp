#include "QVRFaxConfig.h"

#include "DeviceCommUtil.h"
#include "FaxSettingsDocument.h"
#include "LogSys.h"
#include "ProgramStarter.h"
#include "ScanProfileMgr.h"
#include "ScanToPCMonitor.h"
#include "SmtpWrapper.h"
#include "TaskErrorFlow.h"
#include "Tav_Helper.h"

#include "common/StringUtil.h"

#include <plat/text.h>

namespace PCScanConfig {

namespace {
using plat::com::MemberInfo;
// The fax-to-PC objects polled by a device's fax task.
constexpr const wchar_t* kFaxOid = L"1.3.6.1.4.1.236.11.5.11.81.12.16.1.2.";
} // namespace

QVRFaxConfig::QVRFaxConfig()
    : tandryExeName_(OemProgramName(L"oem.paths.apppaths.properties.tandry_exe_name"))
{
}

void QVRFaxConfig::StartCompanion(const std::wstring& command)
{
    StartProgram(tandryExeName_, command);
}

// The device's fax storage settings into the record.
HRESULT QVRFaxConfig::GetFaxSetting(tagQVR_FAX_PROFILE* faxProfile, int, const BSTR& portOrIp)
{
    if (!faxProfile)
        return E_POINTER;
    CallLock lock = LockCall();
    FillFaxProfile(LoadFaxSettings(portOrIp.str()), *faxProfile);
    return S_OK;
}

// Only switches off: the device leaves the receiving list and its fax task is deleted.
HRESULT QVRFaxConfig::EnableRADor(const BSTR& portOrIp, LONG bEnable)
{
    if (bEnable != 0)
        return S_FALSE;
    CallLock lock = LockCall();
    RaDorConfig settings = LoadFaxSettings(portOrIp.str());
    if (settings.currentReceiving_ != 1)
        return S_FALSE;
    settings.currentReceiving_ = 0;
    settings.Save();
    SetFax2PCStatus(portOrIp.str(), true);
    return S_OK;
}

// Registers this PC at a network device for fax-to-PC, or sends a USB device the fax-to-PC options.
HRESULT QVRFaxConfig::HandleFax2pcUserRegistration(const BSTR& portOrIp, INTERFACE_TYPE interfacetype)
{
    try {
        CallLock lock = LockCall();
        const std::wstring device = portOrIp.str();
        ScanProfileMgr* mgr = ScanProfileMgr::Instance();
        mgr->LoadDeviceCaps(device);
        TavTaskMap tasks;
        std::wstring task;
        if (!ScanToPCMonitor::LoadFaxTavTaskStatus(tasks) ||
            !ScanToPCMonitor::GetTavTaskId(device, tasks, task))
            return S_OK;
        LogSys(L"Fax2PC task exists in Tav xml,Port = " + device + L",Task id = " + task);
        if (interfacetype == INTERFACE_NW) {
            ActivationList list;
            ScanToPCMonitor::LoadFax2PC_RegistrationInfo(list);
            ActivationEntry entry;
            instanceId_.clear();
            // Only an accepted registration gives an instance id; no answer gives none.
            if (ScanToPCMonitor::TakeActivationEntry(device, list, entry) &&
                DeviceCommUtil::ExchangeFaxRegistration(entry.deviceKey, entry.userId, entry.uniqueId,
                                                        entry.instanceId) == RegistrationReply::Accepted)
                instanceId_ = entry.instanceId;
            ScanToPCMonitor::ClearActivationList(list);
        } else if (interfacetype == INTERFACE_USB) {
            const ScanDeviceCaps& caps = mgr->Caps();
            if (!ScanToPCMonitor::SetFax2PCOptionsOverUSB(
                    static_cast<int>(StringUtil::ParseNumber(caps.vid_)),
                    static_cast<int>(StringUtil::ParseNumber(caps.pid_)), caps.modelCode_))
                StartTandry(task, 1);
        }
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

// The polling interval of a network device's fax task, edited directly.
HRESULT QVRFaxConfig::ChangePollingIntervalFax2PC(const BSTR& ipOrHostName, INTERFACE_TYPE interfacetype,
                                                  int nInterval)
{
    CallLock lock = LockCall();
    TavTaskMap tasks;
    std::wstring task;
    unsigned long number = 0;
    const bool loaded = ScanToPCMonitor::LoadFaxTavTaskStatus(tasks);
    // The device key is the name's address when it resolves, else the name.
    std::string key = plat::toUtf8(ipOrHostName.str());
    SmtpWrapper().ResolveHost(key, key);
    if (interfacetype == INTERFACE_NW && loaded &&
        ScanToPCMonitor::GetTavTaskId(plat::fromUtf8(key), tasks, task) && ParseTaskNumber(task, number))
        Tav_Helper::Instance()->ModifyPollingIntervalInScanToPCTask(number, nInterval);
    return S_OK;
}

// A failing fax task: re-registers an answering device and has the task follow its new instance id,
// or turns the task into a status watch until the device answers again.
HRESULT QVRFaxConfig::HandleFax2pcTaskErrorNotification(const BSTR& portOrIp, INTERFACE_TYPE interfacetype,
                                                        unsigned int nTaskID, const BSTR& bstrOID)
{
    static const TaskErrorFlow flow{&ScanToPCMonitor::LoadFaxTavTaskStatus,
                                    kFaxOid,
                                    L"Fax2PC",
                                    L"Enter - HandleFax2pcTaskErrorNotification()",
                                    L"Exit - HandleFax2pcTaskErrorNotification",
                                    L"[Fax2PC] This task id  is present.",
                                    L"Device is offline - Modify Fax2PC task to Poll device status",
                                    L"[Fax2PC]Enter - Device status OID detected",
                                    true,
                                    L"/FAX2PC_MODIFYTASK=",
                                    L"/FAX2PC_MODIFYTTOSTATUS=",
                                    L"/FAX2PC_MODIFYTTOFAX="};
    try {
        CallLock lock = LockCall();
        HandleTaskError(
            flow, portOrIp.str(), nTaskID, bstrOID.str(),
            [&] {
                instanceId_.clear();
                HandleFax2pcUserRegistration(portOrIp, interfacetype);
                return instanceId_;
            },
            [this](const std::wstring& command) { StartCompanion(command); });
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

// DISPIDs 1 to 5 in the interface's order; the record of GetFaxSetting is not passed late-bound.
const plat::com::InterfaceInfo& QVRFaxConfig::Info()
{
    static const plat::com::InterfaceInfo info{
        L"IFaxConfig_CALDER",
        IID_IFaxConfig_CALDER,
        L"IFaxConfig_CALDER Interface",
        {MemberInfo{
             L"GetFaxSetting", 1, {{L"faxProfile", VT_VARIANT}, {L"index", VT_I4}, {L"portOrIp", VT_BSTR}}},
         MemberInfo{L"EnableRADor", 2, {{L"portOrIp", VT_BSTR}, {L"bEnable", VT_I4}}},
         MemberInfo{L"HandleFax2pcUserRegistration", 3, {{L"portOrIp", VT_BSTR}, {L"interfacetype", VT_I4}}},
         MemberInfo{L"ChangePollingIntervalFax2PC",
                    4,
                    {{L"ipOrHostName", VT_BSTR}, {L"interfacetype", VT_I4}, {L"nInterval", VT_I4}}},
         MemberInfo{L"HandleFax2pcTaskErrorNotification",
                    5,
                    {{L"portOrIp", VT_BSTR},
                     {L"interfacetype", VT_I4},
                     {L"nTaskID", VT_UI4},
                     {L"bstrOID", VT_BSTR}}}}};
    return info;
}

// Runs a member with its checked arguments.
HRESULT QVRFaxConfig::InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                                   plat::com::Variant*)
{
    auto kind = [&](UINT i) { return static_cast<INTERFACE_TYPE>(args.number(i)); };
    switch (member.id) {
    case 1:
        return DISP_E_TYPEMISMATCH;
    case 2:
        return EnableRADor(args.text(0), args.number(1));
    case 3:
        return HandleFax2pcUserRegistration(args.text(0), kind(1));
    case 4:
        return ChangePollingIntervalFax2PC(args.text(0), kind(1), args.number(2));
    default:
        return HandleFax2pcTaskErrorNotification(args.text(0), kind(1), static_cast<unsigned>(args.number(2)),
                                                 args.text(3));
    }
}

} // namespace PCScanConfig
