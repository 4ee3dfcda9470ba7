// The browser's class: SNMP can always be used; the dialogs ask the user for the device and the
// community.
#pragma once

#include "devfinder/DevFinder.h"

#include <plat/com_dispatch.h>

class CDevFinder : public plat::com::ComObject<plat::com::DispatchImpl<IDevFinder4>> {
public:
    CDevFinder();
    ~CDevFinder() override;

    HRESULT CanUseSnmp() override;
    HRESULT DoModal2(QWidget* owner, BSTR* deviceName) override;
    HRESULT DoModal3(QWidget* owner, BSTR* deviceName, BSTR* description, BSTR* location, BSTR* deviceId) override;
    HRESULT DoModal4(QWidget* owner, BSTR* deviceName, BSTR* community, BSTR* description, BSTR* location,
                     BSTR* deviceId) override;
    HRESULT ShowSettings(QWidget* owner, BSTR* community) override;

    // Objects alive in this process.
    static long LiveObjects();

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIDevFinderInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         VARIANT* result) override;
    HRESULT Browse(QWidget* owner, BSTR* deviceName, BSTR* community, BSTR* description, BSTR* location,
                   BSTR* deviceId);
};
