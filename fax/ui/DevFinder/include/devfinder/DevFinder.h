// The network device browser DevFinder: a class of DevFinder.so that shows a dialog to pick a fax
// device on the network (its host name or address, with the SNMP community it is asked with) and
// one to edit the community alone. Owner windows are the callers' widgets.
#pragma once

#include <plat/com.h>
#include <plat/com_typelib.h>
#include <plat/variant.h>

class QWidget;

struct IDevFinder : IDispatch {
    static constexpr IID iid = plat::com::guid("{08F9BB66-A138-441F-A6C9-D4F023DC8934}");
    // S_OK when devices can be asked over SNMP from this computer (DISPID 1).
    virtual HRESULT CanUseSnmp() = 0;

protected:
    ~IDevFinder() = default;
};

struct IDevFinder2 : IDevFinder {
    static constexpr IID iid = plat::com::guid("{12404D94-DB06-4EF6-89FE-7C28B5FB9002}");
    // The browse dialog with the device preselected: S_OK with the chosen device (replaced only when
    // it differs, ignoring case), S_FALSE when cancelled, E_INVALIDARG without a device name.
    virtual HRESULT DoModal2(QWidget* owner, BSTR* deviceName) = 0;

protected:
    ~IDevFinder2() = default;
};

struct IDevFinder3 : IDevFinder2 {
    static constexpr IID iid = plat::com::guid("{64DD762F-9DAF-4BF5-8AD6-976E1FD7A3B2}");
    // DoModal4 without a community.
    virtual HRESULT DoModal3(QWidget* owner, BSTR* deviceName, BSTR* description, BSTR* location,
                             BSTR* deviceId) = 0;

protected:
    ~IDevFinder3() = default;
};

struct IDevFinder4 : IDevFinder3 {
    static constexpr IID iid = plat::com::guid("{C1EDCC47-4881-4ED4-AEC7-C7D334B6DCD6}");
    // The browse dialog with the device and community: on S_OK both replaced when they differ
    // (ignoring case), and the chosen device's model text, location and IEEE 1284 id newly given.
    virtual HRESULT DoModal4(QWidget* owner, BSTR* deviceName, BSTR* community, BSTR* description,
                             BSTR* location, BSTR* deviceId) = 0;
    // The community dialog: S_OK with the new community (empty: the device's default), S_FALSE when
    // cancelled, E_INVALIDARG without a community.
    virtual HRESULT ShowSettings(QWidget* owner, BSTR* community) = 0;

protected:
    ~IDevFinder4() = default;
};

template <> struct plat::com::InterfaceBase<IDevFinder2> {
    using type = IDevFinder;
};
template <> struct plat::com::InterfaceBase<IDevFinder3> {
    using type = IDevFinder2;
};
template <> struct plat::com::InterfaceBase<IDevFinder4> {
    using type = IDevFinder3;
};

inline constexpr CLSID CLSID_DevFinder = plat::com::guid("{4DAA7029-4581-433C-9C1B-967EBEEEFA9F}");

// What late-bound callers reach: the SNMP check (the dialogs take widgets, early bound only).
inline const plat::com::InterfaceInfo kIDevFinderInfo{
    L"IDevFinder", IDevFinder::iid, L"IDevFinder Interface", {{L"CanUseSnmp", 1, {}, L"method CanUseSnmp"}}};
