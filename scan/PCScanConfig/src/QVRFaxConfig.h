// The fax configuration object: fax-to-PC storage settings, switching off, registration and task
// errors of a device.
#pragma once

#include "ConfigObject.h"
#include "PCScanConfig/IFaxConfig_CALDER.h"
#include "plat/com_dispatch.h"

#include <string>

namespace PCScanConfig {

class QVRFaxConfig : public plat::com::ComObject<plat::com::TypedDispatchImpl<IFaxConfig_CALDER>> {
public:
    // Reads the spooler companion's file name from the OEM description.
    QVRFaxConfig();

    HRESULT GetFaxSetting(tagQVR_FAX_PROFILE* faxProfile, int index, const BSTR& portOrIp) override;
    HRESULT EnableRADor(const BSTR& portOrIp, LONG bEnable) override;
    HRESULT HandleFax2pcUserRegistration(const BSTR& portOrIp, INTERFACE_TYPE interfacetype) override;
    HRESULT ChangePollingIntervalFax2PC(const BSTR& ipOrHostName, INTERFACE_TYPE interfacetype,
                                        int nInterval) override;
    HRESULT HandleFax2pcTaskErrorNotification(const BSTR& portOrIp, INTERFACE_TYPE interfacetype,
                                              unsigned int nTaskID, const BSTR& bstrOID) override;

    // The member table late-bound callers reach.
    static const plat::com::InterfaceInfo& Info();

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return Info(); }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) override;
    LCID DispatchLocale() const override { return 0x409; }

    void StartCompanion(const std::wstring& command);

    ConfigObjectUse use_;
    // The instance id of the last fax registration; empty when it failed or is to be repeated.
    std::wstring instanceId_;
    std::wstring tandryExeName_;
};

} // namespace PCScanConfig
