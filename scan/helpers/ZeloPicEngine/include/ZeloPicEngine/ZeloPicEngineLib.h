// ZeloPicEngine's identities and type library: the image processor's dual interface, its event
// dispinterface and the coclass, for clients and their event sinks.
#pragma once

#include "plat/com.h"
#include "plat/com_typelib.h"
#include "plat/variant.h"

inline constexpr CLSID CLSID_CZeloImageProcessor_CALDER =
    plat::com::guid("{E466319D-6611-4672-A86A-A35E72FCABD6}");
inline constexpr GUID LIBID_ZeloPicEngineLib_CALDER =
    plat::com::guid("{E6CDFFC5-3B6A-4FCE-9B52-8B87764DE6F2}");
inline constexpr IID DIID__IZeloImageProcessorEvents_CALDER =
    plat::com::guid("{4EC0E606-FA40-41AA-AD76-5607EEF97DB7}");

// DISPIDs of the events.
constexpr DISPID DISPID_ZELO_EVCOMPLETED = 1;
constexpr DISPID DISPID_ZELO_EVPROGRESSCHANGED = 2;

struct IZeloImageProcessor_CALDER : IDispatch {
    static constexpr IID iid = plat::com::guid("{4E4FF659-CE02-4239-89F4-5D4227AF5AB8}");
    virtual HRESULT StartProcessing() = 0;
    virtual HRESULT StopProcessing() = 0;
    virtual HRESULT SetUpProcessing(const BSTR& strCommandLine, const BSTR& strCompletion, LONG dwResID) = 0;
    virtual HRESULT IsCompleted(LONG* pdwResult) = 0;
    virtual HRESULT GetOutput(BSTR* pstrOutput) = 0;
    virtual HRESULT GetError(BSTR* pstrError) = 0;
    virtual HRESULT PerformProcessing(LONG dwTime) = 0;
    virtual HRESULT CancelProcessing() = 0;
    virtual HRESULT AddCompletionString(const BSTR& strCompletion, LONG dwResID) = 0;
    virtual HRESULT AddScript(const BSTR& strScript) = 0;

protected:
    ~IZeloImageProcessor_CALDER() = default;
};

inline constexpr IID IID_IZeloImageProcessor_CALDER = IZeloImageProcessor_CALDER::iid;

inline const plat::com::InterfaceInfo kIZeloImageProcessor_CALDERInfo{
    L"IZeloImageProcessor_CALDER",
    IID_IZeloImageProcessor_CALDER,
    L"IZeloImageProcessor Interface",
    {{L"StartProcessing", 1, {}, L"method StartProcessing"},
     {L"StopProcessing", 2, {}, L"method StopProcessing"},
     {L"SetUpProcessing",
      3,
      {{L"strCommandLine", VT_BSTR}, {L"strCompletion", VT_BSTR}, {L"dwResID", VT_I4}},
      L"method SetUpProcessing"},
     {L"IsCompleted", 4, {{L"pdwResult", VT_I4, true}}, L"method IsCompleted"},
     {L"GetOutput", 5, {{L"pstrOutput", VT_BSTR, true}}, L"method GetOutput"},
     {L"GetError", 6, {{L"pstrError", VT_BSTR, true}}, L"method GetError"},
     {L"PerformProcessing", 7, {{L"dwTime", VT_I4}}, L"method PerformProcessing"},
     {L"CancelProcessing", 8, {}, L"method CancelProcessing"},
     {L"AddCompletionString",
      9,
      {{L"strCompletion", VT_BSTR}, {L"dwResID", VT_I4}},
      L"method AddCompletionString"},
     {L"AddScript", 10, {{L"strScript", VT_BSTR}}, L"method AddScript"}}};

inline const plat::com::InterfaceInfo kIZeloImageProcessorEvents_CALDERInfo{
    L"_IZeloImageProcessorEvents_CALDER",
    DIID__IZeloImageProcessorEvents_CALDER,
    L"_IZeloImageProcessorEvents Interface",
    {{L"EvCompleted", DISPID_ZELO_EVCOMPLETED, {{L"dwStatus", VT_I4}}, L"method EvCompleted"},
     {L"EvProgressChanged",
      DISPID_ZELO_EVPROGRESSCHANGED,
      {{L"dwTotalPercent", VT_I4}, {L"dwPercent", VT_I4}, {L"dwResID", VT_I4}},
      L"method EvProgressChanged"}}};

inline const plat::com::TypeLibInfo kZeloPicEngineLib_CALDER{
    L"ZeloPicEngineLib_CALDER",
    LIBID_ZeloPicEngineLib_CALDER,
    L"1.0",
    0x409,
    L"ZeloPicEngine 1.0 Type Library",
    {&kIZeloImageProcessor_CALDERInfo, &kIZeloImageProcessorEvents_CALDERInfo},
    {{L"CZeloImageProcessor_CALDER", CLSID_CZeloImageProcessor_CALDER, L"CZeloImageProcessor_CALDER Class",
      IID_IZeloImageProcessor_CALDER, DIID__IZeloImageProcessorEvents_CALDER}}};
