#include "WexConfig.h"

#include "ProgramStarter.h"
#include "RADorConfig.h"
#include "RegistrationRequests.h"
#include "ScanProfileListDocument.h"
#include "ScanProfileMgr.h"
#include "ScanToPCMonitor.h"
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

} // namespace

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
    *bstrResponse = SysAllocString(BuildScanProfileList(*mgr, index).c_str());
    plat::trace("WexConfig::GetScanProfileList end");
    return S_OK;
}

// "0" switches the device's fax-to-PC off: its fax task is deleted. S_FALSE, as that always reports.
HRESULT WexConfig::SetFaxEnableStatus(const BSTR& portOrIp, const BSTR& bstrStaus)
{
    CallLock lock = LockCall();
    RADorConfig settings;
    return settings.SetFax2PCStatus(portOrIp.str(), bstrStaus.str() == L"0") ? S_OK : S_FALSE;
}

// The device's fax settings document from the PC-fax settings.
HRESULT WexConfig::GetFaxProfile(BSTR* bstrResponse, const BSTR& portOrIp)
{
    if (!bstrResponse)
        return E_POINTER;
    CallLock lock = LockCall();
    RADorConfig settings;
    settings.Load();
    settings.SelectDevice(portOrIp.str());
    *bstrResponse = SysAllocString(settings.GetSettingsXml().c_str());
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

// Not built yet.
HRESULT WexConfig::HandleScan2pcUserRegistration(const BSTR&, INTERFACE_TYPE)
{
    return E_NOTIMPL;
}

// The polling interval of a network device's scan task, edited directly.
HRESULT WexConfig::ChangePollingIntervalScan2PC(const BSTR& ipOrHostName, INTERFACE_TYPE interfacetype,
                                                int nInterval)
{
    CallLock lock = LockCall();
    TavTaskMap tasks;
    std::wstring task;
    if (interfacetype == INTERFACE_NW && ScanToPCMonitor::LoadTavTaskStatus(tasks) &&
        ScanToPCMonitor::GetTavTaskId(ipOrHostName.str(), tasks, task) && IsDigits(task))
        Tav_Helper::Instance()->ModifyPollingIntervalInScanToPCTask(StringUtil::ParseNumber(task), nInterval);
    return S_OK;
}

// Not built yet.
HRESULT WexConfig::HandleScan2pcTaskErrorNotification(const BSTR&, INTERFACE_TYPE, unsigned int, const BSTR&)
{
    return E_NOTIMPL;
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
