// ZeloSkin's identities and type library: the skin manager's custom interface and its coclass.
#pragma once

#include "plat/com.h"
#include "plat/com_typelib.h"
#include "plat/variant.h"

inline constexpr CLSID CLSID_ZeloSkinManager = plat::com::guid("{B7C1996A-BE7A-420B-98B1-CD2E6DB572DF}");
inline constexpr GUID LIBID_ZeloSkinLib_CALDER = plat::com::guid("{9756B231-614C-4A3B-830D-0051B6ADAE87}");

// The skin manager: loads another skin file into the process's skin framework.
struct IZeloSkinManager : IUnknown {
    static constexpr IID iid = plat::com::guid("{54EFB4FD-3726-4F0F-8464-70BD58E8C9DB}");
    virtual HRESULT LoadSkin(const BSTR& bstrResourcePath, const BSTR& bstrIniFileName) = 0;

protected:
    ~IZeloSkinManager() = default;
};

inline const plat::com::InterfaceInfo kIZeloSkinManagerInfo{
    L"INTERFACE_NAME_IZeloSkinManager",
    IZeloSkinManager::iid,
    L"IZeloSkinManager Interface",
    {{L"LoadSkin", 1, {{L"bstrResourcePath", VT_BSTR}, {L"bstrIniFileName", VT_BSTR}}, L"method LoadSkin"}}};

inline const plat::com::TypeLibInfo kZeloSkinLib_CALDER{
    L"ZeloSkinLib_CALDER",
    LIBID_ZeloSkinLib_CALDER,
    L"1.0",
    0x409,
    L"ZeloSkin 1.0 Type Library",
    {&kIZeloSkinManagerInfo},
    {{L"ZeloSkinManager_CALDER", CLSID_ZeloSkinManager, L"ZeloSkinManager_CALDER Class",
      IZeloSkinManager::iid, std::nullopt}}};
