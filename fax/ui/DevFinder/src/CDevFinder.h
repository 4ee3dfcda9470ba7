// The browser's class: it keeps nothing between calls; each method builds the dialog or the device
// engine it needs and lets it go before it returns. It may be aggregated.
#pragma once

#include "devfinder/DevFinder.h"

#include <plat/com_aggregate.h>
#include <plat/com_dispatch.h>

class CDevFinder : public plat::com::AggregatableObject<plat::com::DispatchImpl<IDevFinder4>> {
public:
    explicit CDevFinder(IUnknown* outer = nullptr);
    ~CDevFinder() override;

    HRESULT DoModal(QWidget* hWnd, DWORD* pdwAddressIP) override;
    HRESULT CanUseSnmp() override;
    HRESULT QueryDeviceInfo(DWORD dwIP, BSTR* bstrLocation, BSTR* bstrDescription, BSTR* bstrOrvelDevCaps) override;
    HRESULT DoModal2(QWidget* hWnd, BSTR* pbstrMfpName) override;
    HRESULT QueryDeviceInfo2(const BSTR& bstrMfpName, BSTR* pbstrLocation, BSTR* pbstrDescription,
                             BSTR* pbstrOrvelDevCaps) override;
    HRESULT DoModal3(QWidget* hWnd, BSTR* pbstrMfpName, BSTR* pbstrModel, BSTR* pbstrLocation,
                     BSTR* pbstrDeviceID) override;
    HRESULT DoModal4(QWidget* hWnd, BSTR* pbstrMfpName, BSTR* pbstrCommunity, BSTR* pbstrModel, BSTR* pbstrLocation,
                     BSTR* pbstrDeviceID) override;
    HRESULT ShowSettings(QWidget* hWnd, BSTR* pbstrCommunity) override;

    // Objects alive in this process.
    static long LiveObjects();

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIDevFinder2Info; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) override;
};
