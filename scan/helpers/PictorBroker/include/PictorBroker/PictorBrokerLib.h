// PictorBroker's identities and type library: the image processor's dual interface, its event
// dispinterface and the coclass, for clients and their event sinks.
#pragma once

#include "plat/com.h"
#include "plat/com_typelib.h"
#include "plat/variant.h"

inline constexpr CLSID CLSID_CImageProcessor = plat::com::guid("{C4597A2A-EA4A-4993-A546-5E86D5AF07E1}");
inline constexpr GUID LIBID_PictorBrokerLib = plat::com::guid("{AC11B0CA-E0E4-4D66-B311-1F191E13E0FC}");
inline constexpr IID DIID__IImageProcessorEvents = plat::com::guid("{B58B4649-4656-474E-AC43-211CF84477AF}");

// The events' DISPIDs.
enum DispIds { DISPID_COMPLETED = 1, DISPID_PROGRESS = 2, DISPID_MESSAGE = 3, DISPID_PREVIEW = 4 };

struct IImageProcessor : IDispatch {
    static constexpr IID iid = plat::com::guid("{B802D199-B239-4012-BBE7-ED488AE09CB3}");
    virtual HRESULT StartProcessing() = 0;
    virtual HRESULT StopProcessing() = 0;
    virtual HRESULT SetUpProcessing(const BSTR& strCommandLine, const BSTR& strCompletion) = 0;
    virtual HRESULT IsCompleted(LONG* pdwResult) = 0;
    virtual HRESULT GetOutput(BSTR* pstrOutput) = 0;
    virtual HRESULT GetError(BSTR* pstrError) = 0;
    virtual HRESULT PerformProcessing(LONG dwTime) = 0;
    virtual HRESULT CancelProcessing() = 0;
    virtual HRESULT AddCompletionString(const BSTR& strCompletion) = 0;
    virtual HRESULT AddScript(const BSTR& strScript) = 0;
    virtual HRESULT AddMessagePrefix(const BSTR& strPrefix) = 0;
    virtual HRESULT AddProgressPrefix(const BSTR& strPrefix) = 0;

protected:
    ~IImageProcessor() = default;
};

inline constexpr IID IID_IImageProcessor = IImageProcessor::iid;

inline const plat::com::InterfaceInfo kIImageProcessorInfo{
    L"IImageProcessor",
    IID_IImageProcessor,
    L"IImageProcessor Interface",
    {{L"StartProcessing", 1, {}, L"method StartProcessing"},
     {L"StopProcessing", 2, {}, L"method StopProcessing"},
     {L"SetUpProcessing",
      3,
      {{L"strCommandLine", VT_BSTR}, {L"strCompletion", VT_BSTR}},
      L"method SetUpProcessing"},
     {L"IsCompleted", 4, {{L"pdwResult", VT_I4, true}}, L"method IsCompleted"},
     {L"GetOutput", 5, {{L"pstrOutput", VT_BSTR, true}}, L"method GetOutput"},
     {L"GetError", 6, {{L"pstrError", VT_BSTR, true}}, L"method GetError"},
     {L"PerformProcessing", 7, {{L"dwTime", VT_I4}}, L"method PerformProcessing"},
     {L"CancelProcessing", 8, {}, L"method CancelProcessing"},
     {L"AddCompletionString", 9, {{L"strCompletion", VT_BSTR}}, L"method AddCompletionString"},
     {L"AddScript", 10, {{L"strScript", VT_BSTR}}, L"method AddScript"},
     {L"AddMessagePrefix", 11, {{L"strPrefix", VT_BSTR}}, L"method AddMessagePrefix"},
     {L"AddProgressPrefix", 12, {{L"strPrefix", VT_BSTR}}, L"method AddProgressPrefix"}}};

inline const plat::com::InterfaceInfo kIImageProcessorEventsInfo{
    L"_IImageProcessorEvents",
    DIID__IImageProcessorEvents,
    L"_IImageProcessorEvents Interface",
    {{L"EvCompleted", DISPID_COMPLETED, {{L"dwStatus", VT_I4}}, L"method EvCompleted"},
     {L"EvProgress",
      DISPID_PROGRESS,
      {{L"dPercents", VT_R8}, {L"bstrCommand", VT_BSTR}},
      L"method EvProgress"},
     {L"EvMessage",
      DISPID_MESSAGE,
      {{L"bstrPrefix", VT_BSTR}, {L"bstrMessage", VT_BSTR}},
      L"method EvMessage"},
     {L"EvPreview", DISPID_PREVIEW, {{L"dwPercents", VT_I4}, {L"bstrFile", VT_BSTR}}, L"method EvPreview"}}};

inline const plat::com::TypeLibInfo kPictorBrokerLib{
    L"PictorBrokerLib",
    LIBID_PictorBrokerLib,
    L"1.0",
    0x409,
    L"PictorBroker 1.0 Type Library",
    {&kIImageProcessorInfo, &kIImageProcessorEventsInfo},
    {{L"CImageProcessor", CLSID_CImageProcessor, L"CImageProcessor Class", IID_IImageProcessor,
      DIID__IImageProcessorEvents}}};
