// What the wizard and the Lumora pages and engines say to each other: the command group, the
// notification and engine-connection interfaces, and the class ids of the pages and engines.
#pragma once

#include "plat/com_ole.h"
#include "plat/guid.h"

namespace lumora {

// The wizard's command group; the home page and the pages use it too.
inline constexpr GUID kCommandGroup = plat::com::guid("{00000000-0000-4500-1100-000000000070}");

// Components that notify.
inline constexpr GUID kBaseComponent = plat::com::guid("{00000000-0000-5542-1100-000000000068}");
inline constexpr GUID kScanComponent = plat::com::guid("{00000000-0000-5542-1100-000000000069}");
inline constexpr GUID kSendComponent = plat::com::guid("{00000000-0000-5542-1100-000000000073}");

inline constexpr CLSID CLSID_ScanEngine = plat::com::guid("{287434FA-C0A1-494e-9B89-9E6558B5C5B6}");
inline constexpr CLSID CLSID_SendEngine = plat::com::guid("{2B2D3CD1-C601-4bc7-9C77-71314C794AD1}");
inline constexpr CLSID CLSID_ThemeService = plat::com::guid("{6A7972C2-41A7-4cdb-BADF-CF7B5BFC3221}");
inline constexpr CLSID CLSID_MessageService = plat::com::guid("{0BA1EADF-12C8-429c-BADE-F66F9AE54D01}");

// The first pages of the home page's functions.
inline constexpr CLSID CLSID_QuickScanPage = plat::com::guid("{35A982C8-AAF3-4eb4-895D-3AA844877ABE}");
inline constexpr CLSID CLSID_ScanPage = plat::com::guid("{B2956673-04C3-4620-932D-E9D5E5B03185}");
inline constexpr CLSID CLSID_SendFaxPage = plat::com::guid("{ABD68542-0B5D-4444-A32C-6AB299A303F9}");
inline constexpr CLSID CLSID_ConfigurationPage = plat::com::guid("{0B2E350F-B9EC-450e-9DDA-2E1B53C92103}");

} // namespace lumora

struct ILumoNotify : IUnknown {
    static constexpr IID iid = plat::com::guid("{453BEC99-DE28-4EA5-91DC-48DEC40DCA97}");
    // A value of a component changed (value may be null).
    virtual HRESULT Notify(GUID component, BSTR key, VARIANT* value) = 0;
    // A window's frame is to be refreshed; window is an id of the wizard's table.
    virtual HRESULT Update(DWORD window, DWORD flags, DWORD value) = 0;

protected:
    ~ILumoNotify() = default;
};

struct IEngineConnection : IUnknown {
    static constexpr IID iid = plat::com::guid("{927D26DA-2B44-47C9-BF25-41B757F945F6}");
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;

protected:
    ~IEngineConnection() = default;
};
