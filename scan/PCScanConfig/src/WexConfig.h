// The scan configuration object: what the scan-to-PC program asks about a device and reports.
#pragma once

#include "ConfigObject.h"
#include "PCScanConfig/IWexConfig_CALDER.h"
#include "plat/com_dispatch.h"

namespace PCScanConfig {

class WexConfig : public plat::com::ComObject<plat::com::TypedDispatchImpl<IWexConfig_CALDER>> {
public:
    WexConfig() = default;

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

    // The member table late-bound callers reach.
    static const plat::com::InterfaceInfo& Info();

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return Info(); }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) override;
    LCID DispatchLocale() const override { return 0x409; }

    ConfigObjectUse use_;
};

} // namespace PCScanConfig
