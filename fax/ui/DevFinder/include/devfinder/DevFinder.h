// The network device browser DevFinder: a class of DevFinder.so that shows a dialog to pick a fax
// device on the network (its host name or address, with the SNMP community it is asked with), one
// to edit the community alone, and asks the device engine about one device. Owner windows are the
// callers' widgets. Each interface extends the one before; newer callers ask for the newest.
#pragma once

#include <plat/com.h>
#include <plat/com_typelib.h>
#include <plat/variant.h>

class QWidget;

struct IDevFinder : IDispatch {
    static constexpr IID iid = plat::com::guid("{08F9BB66-A138-441F-A6C9-D4F023DC8934}");
    // The browse dialog starting at the IPv4 address behind `address` (network byte order): S_OK with
    // the chosen address (0 when it has no IPv4 form), S_FALSE when not chosen, E_INVALIDARG without
    // `address`, E_FAIL when the dialog failed.
    virtual HRESULT DoModal(QWidget* hWnd, DWORD* pdwAddressIP) = 0;
    // Always S_OK: devices can be asked over SNMP from this computer.
    virtual HRESULT CanUseSnmp() = 0;
    // The device engine's answer for the IPv4 address: its location, model name and IEEE 1284 id.
    virtual HRESULT QueryDeviceInfo(DWORD dwIP, BSTR* bstrLocation, BSTR* bstrDescription,
                                    BSTR* bstrOrvelDevCaps) = 0;

protected:
    ~IDevFinder() = default;
};

struct IDevFinder2 : IDevFinder {
    static constexpr IID iid = plat::com::guid("{12404D94-DB06-4EF6-89FE-7C28B5FB9002}");
    // The browse dialog starting at the name: S_OK with the chosen name (replaced only when it differs
    // beyond letter case), S_FALSE when not chosen, E_INVALIDARG without a name pointer.
    virtual HRESULT DoModal2(QWidget* hWnd, BSTR* pbstrMfpName) = 0;
    // Not implemented: E_NOTIMPL, nothing written.
    virtual HRESULT QueryDeviceInfo2(const BSTR& bstrMfpName, BSTR* pbstrLocation, BSTR* pbstrDescription,
                                     BSTR* pbstrOrvelDevCaps) = 0;

protected:
    ~IDevFinder2() = default;
};

struct IDevFinder3 : IDevFinder2 {
    static constexpr IID iid = plat::com::guid("{64DD762F-9DAF-4BF5-8AD6-976E1FD7A3B2}");
    // DoModal4 without a community.
    virtual HRESULT DoModal3(QWidget* hWnd, BSTR* pbstrMfpName, BSTR* pbstrModel, BSTR* pbstrLocation,
                             BSTR* pbstrDeviceID) = 0;

protected:
    ~IDevFinder3() = default;
};

struct IDevFinder4 : IDevFinder3 {
    static constexpr IID iid = plat::com::guid("{C1EDCC47-4881-4ED4-AEC7-C7D334B6DCD6}");
    // The browse dialog with the name and community (the community may be null): on S_OK both replaced
    // when they differ beyond letter case, and the chosen entry's model, location and device id (empty
    // texts when no entry was chosen).
    virtual HRESULT DoModal4(QWidget* hWnd, BSTR* pbstrMfpName, BSTR* pbstrCommunity, BSTR* pbstrModel,
                             BSTR* pbstrLocation, BSTR* pbstrDeviceID) = 0;
    // The community dialog: S_OK with the new community (never empty), S_FALSE when cancelled,
    // E_INVALIDARG without a community pointer.
    virtual HRESULT ShowSettings(QWidget* hWnd, BSTR* pbstrCommunity) = 0;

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
inline constexpr GUID LIBID_DEVFINDERLib = plat::com::guid("{0976C6E8-D43A-469F-B139-A9985361561F}");

// The type library's two interfaces (each with the members of the chain up to it); the newer two
// are reached through the vtable only.
inline const std::vector<plat::com::MemberInfo> kIDevFinderMembers{
    {L"DoModal", 1, {{L"hWnd", VT_I8}, {L"pdwAddressIP", VT_UI4, true}}, L"method DoModal"},
    {L"CanUseSnmp", 2, {}, L"method CanUseSnmp"},
    {L"QueryDeviceInfo",
     3,
     {{L"dwIP", VT_UI4},
      {L"bstrLocation", VT_BSTR, true},
      {L"bstrDescription", VT_BSTR, true},
      {L"bstrOrvelDevCaps", VT_BSTR, true}},
     L"method QueryDeviceInfo"}};

inline const plat::com::InterfaceInfo kIDevFinderInfo{L"IDevFinder", IDevFinder::iid, L"IDevFinder Interface",
                                                      kIDevFinderMembers};

inline const plat::com::InterfaceInfo kIDevFinder2Info{
    L"IDevFinder2", IDevFinder2::iid, L"IDevFinder2 Interface", [] {
        std::vector<plat::com::MemberInfo> members = kIDevFinderMembers;
        members.push_back({L"DoModal2", 4, {{L"hWnd", VT_I8}, {L"pbstrMfpName", VT_BSTR, true}}, L"method DoModal2"});
        members.push_back({L"QueryDeviceInfo2",
                           5,
                           {{L"bstrMfpName", VT_BSTR},
                            {L"pbstrLocation", VT_BSTR, true},
                            {L"pbstrDescription", VT_BSTR, true},
                            {L"pbstrOrvelDevCaps", VT_BSTR, true}},
                           L"method QueryDeviceInfo2"});
        return members;
    }()};

inline const plat::com::TypeLibInfo kDevFinderLib{L"DEVFINDERLib",
                                                 LIBID_DEVFINDERLib,
                                                 L"1.1",
                                                 1033,
                                                 L"DevFinder 1.1 Type Library",
                                                 {&kIDevFinderInfo, &kIDevFinder2Info},
                                                 {{L"DevFinder", CLSID_DevFinder, L"DevFinder Class",
                                                   IDevFinder2::iid, std::nullopt}}};
