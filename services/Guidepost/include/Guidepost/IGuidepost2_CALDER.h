// The help-guide server's interface, class identity and type library.
#pragma once

#include "plat/com.h"
#include "plat/com_typelib.h"
#include "plat/variant.h"

struct IGuidepost2_CALDER : IDispatch {
    static constexpr IID iid = plat::com::guid("{030E94F1-B684-4A29-9399-7B001F8FA6F5}");
    // Takes the model and its 8 status bytes (DISPID 1).
    virtual HRESULT Initialize(const BSTR& model_name, unsigned char* status_byte) = 0;
    // Opens the guide page of the stored model's status (DISPID 2).
    virtual HRESULT Execute() = 0;
    // Opens the guide page of a node; 0x80040204 when the guide is a PDF document and no program
    // reads PDF documents (DISPID 3).
    virtual HRESULT LaunchHelp(LONG isLegacy, const BSTR& modelName, const BSTR& nodeName, int errorType) = 0;
    // S_OK when the model's user guide is installed (DISPID 4).
    virtual HRESULT IsTroubleShootGuideAvailable(const BSTR& modelName) = 0;

protected:
    ~IGuidepost2_CALDER() = default;
};

inline constexpr IID IID_IGuidepost2_CALDER = IGuidepost2_CALDER::iid;
inline constexpr CLSID CLSID_Guidepost2_CALDER = plat::com::guid("{47A45BC1-0E8E-42EA-AEFB-B17ABC2E1694}");
inline constexpr GUID LIBID_GuidepostLib_CALDER = plat::com::guid("{A703071F-A8FD-4321-84A6-AD7F304E29D8}");

// No program reads the user guide's PDF document.
inline constexpr HRESULT GUIDEPOST_E_NOPDFREADER = static_cast<HRESULT>(0x80040204u);

// The members as late-bound callers reach them; the status bytes are not passed late-bound.
inline const plat::com::InterfaceInfo kIGuidepost2Info{
    L"IGuidepost2_CALDER",
    IGuidepost2_CALDER::iid,
    L"IGuidepost2 Interface",
    {{L"Initialize", 1, {{L"model_name", VT_BSTR}, {L"status_byte", VT_VARIANT}}, L"method Initialize"},
     {L"Execute", 2, {}, L"method Execute"},
     {L"LaunchHelp",
      3,
      {{L"isLegacy", VT_I4}, {L"modelName", VT_BSTR}, {L"nodeName", VT_BSTR}, {L"errorType", VT_I4}},
      L"method Launch Help"},
     {L"IsTroubleShootGuideAvailable",
      4,
      {{L"modelName", VT_BSTR}},
      L"method to check whether UG avaiable"}}};

inline const plat::com::TypeLibInfo kGuidepostLib_CALDER{
    L"GuidepostLib_CALDER",
    LIBID_GuidepostLib_CALDER,
    L"1.0",
    1033,
    L"Guidepost2 1.0 Type Library",
    {&kIGuidepost2Info},
    {{L"Guidepost2_CALDER", CLSID_Guidepost2_CALDER, L"Guidepost2_CALDER Class", IGuidepost2_CALDER::iid,
      std::nullopt}}};
