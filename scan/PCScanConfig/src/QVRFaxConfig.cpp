#include "QVRFaxConfig.h"

#include "ProgramStarter.h"
#include "RADorConfig.h"
#include "ScanToPCMonitor.h"
#include "SmtpWrapper.h"
#include "Tav_Helper.h"

#include "common/StringUtil.h"

#include <plat/text.h>

namespace PCScanConfig {

namespace {
using plat::com::MemberInfo;
} // namespace

// The device's fax storage settings into the record.
HRESULT QVRFaxConfig::GetFaxSetting(tagQVR_FAX_PROFILE* faxProfile, int, const BSTR& portOrIp)
{
    if (!faxProfile)
        return E_POINTER;
    CallLock lock = LockCall();
    RADorConfig settings;
    settings.Load();
    settings.SelectDevice(portOrIp.str());
    settings.FillFaxProfile(*faxProfile);
    return S_OK;
}

// Only switches off: the device leaves the receiving list and its fax task is deleted.
HRESULT QVRFaxConfig::EnableRADor(const BSTR& portOrIp, LONG bEnable)
{
    if (bEnable != 0)
        return S_FALSE;
    CallLock lock = LockCall();
    RADorConfig settings;
    settings.Load();
    settings.SelectDevice(portOrIp.str());
    if (!settings.isReceivingDevice)
        return S_FALSE;
    settings.isReceivingDevice = false;
    settings.Save();
    TavTaskMap tasks;
    std::wstring task;
    if (ScanToPCMonitor::LoadFaxTavTaskStatus(tasks) &&
        ScanToPCMonitor::GetTavTaskId(portOrIp.str(), tasks, task))
        StartTandry(task, 1);
    return S_OK;
}

// Not built yet.
HRESULT QVRFaxConfig::HandleFax2pcUserRegistration(const BSTR&, INTERFACE_TYPE)
{
    return E_NOTIMPL;
}

// The polling interval of a network device's fax task, edited directly.
HRESULT QVRFaxConfig::ChangePollingIntervalFax2PC(const BSTR& ipOrHostName, INTERFACE_TYPE interfacetype,
                                                  int nInterval)
{
    CallLock lock = LockCall();
    TavTaskMap tasks;
    std::wstring task;
    const bool loaded = ScanToPCMonitor::LoadFaxTavTaskStatus(tasks);
    // The device key is the name's address when it resolves, else the name.
    std::string key = plat::toUtf8(ipOrHostName.str());
    SmtpWrapper().ResolveHost(key, key);
    if (interfacetype == INTERFACE_NW && loaded &&
        ScanToPCMonitor::GetTavTaskId(plat::fromUtf8(key), tasks, task) && IsDigits(task))
        Tav_Helper::Instance()->ModifyPollingIntervalInScanToPCTask(StringUtil::ParseNumber(task), nInterval);
    return S_OK;
}

// Not built yet.
HRESULT QVRFaxConfig::HandleFax2pcTaskErrorNotification(const BSTR&, INTERFACE_TYPE, unsigned int,
                                                        const BSTR&)
{
    return E_NOTIMPL;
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
