// The scan configuration object: what the scan-to-PC program asks about a device and reports.
#pragma once

#include "ConfigObject.h"
#include "PCScanConfig/IWexConfig_CALDER.h"
#include "plat/com_dispatch.h"

#include <string>

namespace PCScanConfig {

class WexConfig : public plat::com::ComObject<plat::com::TypedDispatchImpl<IWexConfig_CALDER>> {
public:
    // Reads the main program's and the spooler companion's file names from the OEM description.
    WexConfig();

    HRESULT GetNetUserInfo(BSTR* bstrResponse, const BSTR& portOrIp) override;
    HRESULT GetScanProfileList(BSTR* bstrResponse, const BSTR& portOrIp, int index) override;
    HRESULT SetFaxEnableStatus(const BSTR& portOrIp, const BSTR& bstrStaus) override;
    HRESULT GetFaxProfile(BSTR* bstrResponse, const BSTR& portOrIp) override;
    HRESULT GetFaxAgentInfo(BSTR* bstrResponse, const BSTR& portOrIp) override;
    HRESULT HandleScan2pcUserRegistration(const BSTR& portOrIp, INTERFACE_TYPE interfacetype) override;
    HRESULT ChangePollingIntervalScan2PC(const BSTR& ipOrHostName, INTERFACE_TYPE interfacetype,
                                         int nInterval) override;
    HRESULT HandleScan2pcTaskErrorNotification(const BSTR& portOrIp, INTERFACE_TYPE interfacetype,
                                               unsigned int nTaskID, const BSTR& bstrOID) override;

    // The number of the device's profiles ("Default" too) that the device can scan with; outside
    // the interface's member table, reached through the object's own table of operations.
    virtual HRESULT CountUsableProfiles(int* count, const BSTR& portOrIp);

    // The member table late-bound callers reach.
    static const plat::com::InterfaceInfo& Info();

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return Info(); }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) override;
    LCID DispatchLocale() const override { return 0x409; }

    // The registration of a network device of the saved list ("ADD") or one no longer in it
    // ("DELETE"), and its consequences for the device's task.
    void RegisterNetworkDevice(const std::wstring& device, const std::wstring& type, const std::wstring& task,
                               bool lcdPanel);
    // The USB registration of a device without a panel.
    void RegisterUsbDevice(const std::wstring& device, const std::wstring& task, const std::wstring& vid,
                           const std::wstring& pid, const std::wstring& model);
    // Records who holds the device and lets the main program tell the user.
    void ReportCurrentUser(const std::wstring& device, const std::wstring& user, bool usb);
    void StartCompanion(const std::wstring& command);

    ConfigObjectUse use_;
    // The instance id of the last accepted registration; empty when it failed or is to be repeated.
    std::wstring currentInstanceId_;
    std::wstring mainAppExeName_;
    std::wstring tandryExeName_;
};

} // namespace PCScanConfig
