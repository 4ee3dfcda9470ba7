// The fax configuration object's interface (dual; DISPIDs 1 to 5 in this order).
#pragma once

#include "PCScanConfig/QVRPCScanConfigTypes.h"
#include "plat/variant.h"

struct IFaxConfig_CALDER : IDispatch {
    static constexpr IID iid = plat::com::guid("{81BA326C-D99C-46D3-9590-2F4081AB8857}");
    // Fills the record with the device's fax storage settings (index unused); E_POINTER for null.
    virtual HRESULT GetFaxSetting(tagQVR_FAX_PROFILE* faxProfile, int index, const BSTR& portOrIp) = 0;
    // Switches fax-to-PC off for the device (bEnable 0); S_FALSE when nothing was done.
    virtual HRESULT EnableRADor(const BSTR& portOrIp, LONG bEnable) = 0;
    // Registers this PC for fax-to-PC at the device again.
    virtual HRESULT HandleFax2pcUserRegistration(const BSTR& portOrIp, INTERFACE_TYPE interfacetype) = 0;
    // Changes how often the device server polls the device's fax task.
    virtual HRESULT ChangePollingIntervalFax2PC(const BSTR& ipOrHostName, INTERFACE_TYPE interfacetype,
                                                int nInterval) = 0;
    // Reacts to the device server's report that the device's fax task stopped working.
    virtual HRESULT HandleFax2pcTaskErrorNotification(const BSTR& portOrIp, INTERFACE_TYPE interfacetype,
                                                      unsigned int nTaskID, const BSTR& bstrOID) = 0;

protected:
    ~IFaxConfig_CALDER() = default;
};

inline constexpr IID IID_IFaxConfig_CALDER = IFaxConfig_CALDER::iid;
