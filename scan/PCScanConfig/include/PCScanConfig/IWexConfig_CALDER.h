// The scan configuration object's interface (dual; DISPIDs 1 to 8 in this order).
#pragma once

#include "PCScanConfig/QVRPCScanConfigTypes.h"
#include "plat/variant.h"

struct IWexConfig_CALDER : IDispatch {
    static constexpr IID iid = plat::com::guid("{F5E12737-CB7D-420A-9212-D2ACF20E1E77}");
    // The scan-to-PC registration request text for the device.
    virtual HRESULT GetNetUserInfo(BSTR* bstrResponse, const BSTR& portOrIp) = 0;
    // The device's scan settings document (every profile but "Default" for index -1); S_FALSE,
    // out untouched, when index is not below the number of profiles.
    virtual HRESULT GetScanProfileList(BSTR* bstrResponse, const BSTR& portOrIp, int index) = 0;
    // Records the device's fax-to-PC state ("1" on, "0" off).
    virtual HRESULT SetFaxEnableStatus(const BSTR& portOrIp, const BSTR& bstrStaus) = 0;
    // The device's fax-to-PC settings document (pcfaxsettings).
    virtual HRESULT GetFaxProfile(BSTR* bstrResponse, const BSTR& portOrIp) = 0;
    // The fax-to-PC registration request text for the device.
    virtual HRESULT GetFaxAgentInfo(BSTR* bstrResponse, const BSTR& portOrIp) = 0;
    // Registers this PC for scan-to-PC at the device again.
    virtual HRESULT HandleScan2pcUserRegistration(const BSTR& portOrIp, INTERFACE_TYPE interfacetype) = 0;
    // Changes how often the device server polls the device's scan task.
    virtual HRESULT ChangePollingIntervalScan2PC(const BSTR& ipOrHostName, INTERFACE_TYPE interfacetype,
                                                 int nInterval) = 0;
    // Reacts to the device server's report that the device's scan task stopped working.
    virtual HRESULT HandleScan2pcTaskErrorNotification(const BSTR& portOrIp, INTERFACE_TYPE interfacetype,
                                                       unsigned int nTaskID, const BSTR& bstrOID) = 0;

protected:
    ~IWexConfig_CALDER() = default;
};

inline constexpr IID IID_IWexConfig_CALDER = IWexConfig_CALDER::iid;
