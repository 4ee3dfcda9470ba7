// ImageMill's type library as a table, for clients and their event sinks: the identities, the
// dual interfaces IKiln and IKiln2 in slot order with their DISPIDs (9, 15, 16 and 17 unassigned),
// the event dispinterface _IKilnEvents, the enumerations and the facility-65 error codes in the
// namespace Kiln (Kiln::Action_Scan, Kiln::E_KILN_VF_BUSY).
//
// Parameters: a BSTR is passed as const BSTR& (null is a missing argument); an [in]
// SAFEARRAY(BSTR) or SAFEARRAY(IUnknown*) as a pointer to the array (null for none); an [out]
// array as a std::unique_ptr<SAFEARRAY> the method fills. Events pass a VARIANT* as
// VT_BYREF | VT_VARIANT pointing at a VARIANT the object owns for the call.
#pragma once

#include "plat/com.h"
#include "plat/com_typelib.h"
#include "plat/variant.h"

#include <memory>

inline constexpr GUID TLBID_KilnLib = plat::com::guid("{B842A571-DE30-4EC9-9CA9-44B5F7BB6B32}");
inline constexpr CLSID CLSID_Kiln = plat::com::guid("{2ED9326C-CE7C-48BD-92DD-764084CE87F6}");
inline constexpr IID DIID__IKilnEvents = plat::com::guid("{E1620B5D-502A-42FD-8E25-8518E8C0E74A}");

namespace Kiln {

enum Actions : LONG {
    Action_None = 0,
    Action_Scan = 1,
    Action_Proc = 2,
    Action_Save = 4,
    Action_GetCaps = 8,
    Action_Stitch = 16,
    Action_ALL = 31,
};

enum DocSources : LONG {
    DocSource_Auto = 0,
    DocSource_FB = 1,
    DocSource_AD = 2,
    DocSource_DuplexShort = 4,
    DocSource_DuplexLong = 8,
};

enum ColorModes : LONG { ColorMode_RGB = 1, ColorMode_Gray = 2, ColorMode_BW = 4 };

// The valid formats run from FileFormat__BEGIN up to, not including, FileFormat__END.
enum FileFormats : LONG {
    FileFormat__BEGIN = 1,
    FileFormat_BMP = 1,
    FileFormat_JPEG = 2,
    FileFormat_J2K = 3,
    FileFormat_PNG = 4,
    FileFormat_TIFF = 5, // multi-page
    FileFormat_XPS = 6,
    FileFormat_PDF = 7,
    FileFormat_EPUB = 8,
    FileFormat_TIFF1P = 9, // one page per file
    FileFormat__END = 10,
};

// The DISPIDs of _IKilnEvents.
enum DispIds : LONG {
    DISPID_GET_CAPS = 1,
    DISPID_PREVIEW = 2,
    DISPID_PROGRESS = 3,
    DISPID_INFO = 4,
    DISPID_PAGE_DONE = 5,
    DISPID_COMPLETED = 6,
};

// HRESULTs of facility 65 (0x8041xxxx), in four runs.
enum ErrorCodes : LONG {
    FACILITY_KILN = 65,

    E_KILN_SCRIPT_SYNTAX = static_cast<LONG>(0x80410001u),

    E_KILN_VF_UNKNOWN_ERROR = static_cast<LONG>(0x80410002u),
    E_KILN_VF_NO_DOCUMENT,
    E_KILN_VF_DOCUMENT_JAM,
    E_KILN_VF_COVER_OPEN,
    E_KILN_VF_LOCKED,
    E_KILN_VF_BUSY,
    E_KILN_VF_AUTHENTICATION_ERROR,
    E_KILN_VF_NO_PERMISSION,
    E_KILN_VF_TIMEOUT,
    E_KILN_VF_EXCEEDED_ACCOUNT_QUOTA,
    E_KILN_VF_REGISTRY_ERROR,
    E_KILN_VF_NO_MEMORY,
    E_KILN_VF_SECURITY_ERROR,
    E_KILN_VF_BANKNOTE_ERROR,
    E_KILN_VF_MISUSE,
    E_KILN_VF_NOT_SUPPORTED,
    E_KILN_VF_ACCESS_ERROR,
    E_KILN_VF_IO_ERROR,
    E_KILN_VF_SUCCESS,
    E_KILN_VF_DEVICE_CANCEL,
    E_KILN_VF_USER_CANCEL,
    E_KILN_VF_PROTOCOL_ERROR,

    E_KILN_SIE_UNKNOWN_ERROR = static_cast<LONG>(0x80410020u),
    E_KILN_SIE_NO_MEMORY_ERROR,
    E_KILN_SIE_WRITE_FILE_ERROR,
    E_KILN_SIE_READ_FILE_ERROR,
    E_KILN_SIE_OPEN_FILE_ERROR,
    E_KILN_SIE_RENAME_FILE_ERROR,
    E_KILN_SIE_WRITE_TEMP_FILE_ERROR,
    E_KILN_SIE_READ_TEMP_FILE_ERROR,
    E_KILN_SIE_IMAGE_TOO_LARGE,
    E_KILN_SIE_IMAGE_TOO_SMALL,
    E_KILN_SIE_UNSUPPORTED_ANGLE,
    E_KILN_SIE_ARGUMENT_NOT_LBITMAP,
    E_KILN_SIE_BAD_ARGUMENT,
    E_KILN_SIE_SCRIPT_ERROR,
    E_KILN_SIE_UNSUPPORTED_IMAGE_FORMAT,
    E_KILN_SIE_UNSUPPORTED_COMPRESION,
    E_KILN_SIE_UNSUPPORTED_TIFF_FILE,
    E_KILN_SIE_UNSUPPORTED_BMP_FILE,
    E_KILN_SIE_UNSUPPORTED_J2K_FILE,
    E_KILN_SIE_UNSUPPORTED_JPEG_FILE,

    E_KILN_NO_SCANNER_REGISTERED = static_cast<LONG>(0x80410050u),
    E_KILN_NO_CONNECTION_TO_SCANNER = static_cast<LONG>(0x80410051u),
    E_KILN_LOAD_IMAGE = static_cast<LONG>(0x80410070u),
    E_KILN_CONVERT_IMAGE = static_cast<LONG>(0x80410071u),
};

} // namespace Kiln

struct IKiln : IDispatch {
    static constexpr IID iid = plat::com::guid("{5360A464-DBA7-49A7-BB93-7334578FC256}");
    virtual HRESULT Initialize() = 0;
    virtual HRESULT Terminate() = 0;
    virtual HRESULT SetAppKey(const BSTR& bstrAppKey) = 0;
    virtual HRESULT CreatePropertyBag(IPropertyBag** ppinfBag) = 0;
    virtual HRESULT Start(LONG lFlags) = 0;
    virtual HRESULT Cancel() = 0;
    virtual HRESULT CheckPaperLoaded() = 0;
    virtual HRESULT Perform(LONG lFlags) = 0;
    virtual HRESULT CleanParams(LONG lFlags) = 0;
    virtual HRESULT GetScanParams(IPropertyBag** ppinfBag) = 0;
    virtual HRESULT SetScanParams(IPropertyBag* pinfBag) = 0;
    virtual HRESULT SetScanParamsLua(const BSTR& bstrLuaScript, IPropertyBag* pinfBag) = 0;
    virtual HRESULT SetScanParamsSpec(LONG bPreview, const BSTR& bstrPreviewFolder,
                                      const BSTR& bstrDestFolder, const BSTR& bstrFileNamePrefix,
                                      LONG lDocSource, LONG lResolution, LONG lColorMode, double dX,
                                      double dY, double dW, double dH) = 0;
    virtual HRESULT SetSaveParams(const SAFEARRAY* psaImages, IPropertyBag* pinfBag) = 0;
    virtual HRESULT SetSaveParamsSpec(const SAFEARRAY* psaImages, const BSTR& bstrDestFolder,
                                      const BSTR& bstrFileNamePrefix, LONG lFileFormat) = 0;
    virtual HRESULT GetEnhancements(std::unique_ptr<SAFEARRAY>* ppsaNames) = 0;
    virtual HRESULT GetDefEnhParams(const BSTR& bstrName, IPropertyBag** ppinfBag) = 0;
    virtual HRESULT GetProcParams(std::unique_ptr<SAFEARRAY>* ppsaPars) = 0;
    virtual HRESULT SetProcParams(const SAFEARRAY* psaImages, IPropertyBag* pinfBag,
                                  const SAFEARRAY* psaProcPars) = 0;

protected:
    ~IKiln() = default;
};

struct IKiln2 : IKiln {
    static constexpr IID iid = plat::com::guid("{394A8F6A-D292-49E9-9C35-FCBDDE9499CD}");
    virtual HRESULT SetStitchParams(const SAFEARRAY* psaImages, IPropertyBag* pinfBag) = 0;

protected:
    ~IKiln2() = default;
};

template <> struct plat::com::InterfaceBase<IKiln2> {
    using type = IKiln;
};

inline constexpr IID IID_IKiln = IKiln::iid;
inline constexpr IID IID_IKiln2 = IKiln2::iid;

namespace kilnlib {

inline constexpr VARTYPE kBags = VT_UNKNOWN;                  // IPropertyBag*
inline constexpr VARTYPE kPaths = VT_ARRAY | VT_BSTR;         // SAFEARRAY(BSTR)
inline constexpr VARTYPE kUnknowns = VT_ARRAY | VT_UNKNOWN;   // SAFEARRAY(IUnknown*)
inline constexpr VARTYPE kVariantRef = VT_BYREF | VT_VARIANT; // VARIANT*

// The members of IKiln in slot order (slots 7 to 25).
inline std::vector<plat::com::MemberInfo> kilnMembers()
{
    return {
        {L"Initialize", 1, {}, L"method Initialize"},
        {L"Terminate", 2, {}, L"method Terminate"},
        {L"SetAppKey", 3, {{L"bstrAppKey", VT_BSTR}}, L"method SetAppKey"},
        {L"CreatePropertyBag", 4, {{L"ppinfBag", kBags, true}}, L"method CreatePropertyBag"},
        {L"Start", 5, {{L"lFlags", VT_I4}}, L"method Start"},
        {L"Cancel", 6, {}, L"method Cancel"},
        {L"CheckPaperLoaded", 7, {}, L"method CheckPaperLoaded"},
        {L"Perform", 8, {{L"lFlags", VT_I4}}, L"method Perform"},
        {L"CleanParams", 10, {{L"lFlags", VT_I4}}, L"method CleanParams"},
        {L"GetScanParams", 11, {{L"ppinfBag", kBags, true}}, L"method GetScanParams"},
        {L"SetScanParams", 12, {{L"pinfBag", kBags}}, L"method SetScanParams"},
        {L"SetScanParamsLua",
         13,
         {{L"bstrLuaScript", VT_BSTR}, {L"pinfBag", kBags}},
         L"method SetScanParamsLua"},
        {L"SetScanParamsSpec",
         14,
         {{L"bPreview", VT_I4},
          {L"bstrPreviewFolder", VT_BSTR},
          {L"bstrDestFolder", VT_BSTR},
          {L"bstrFileNamePrefix", VT_BSTR},
          {L"lDocSource", VT_I4},
          {L"lResolution", VT_I4},
          {L"lColorMode", VT_I4},
          {L"dX", VT_R8},
          {L"dY", VT_R8},
          {L"dW", VT_R8},
          {L"dH", VT_R8}},
         L"method SetScanParamsSpec"},
        {L"SetSaveParams", 18, {{L"psaImages", kPaths}, {L"pinfBag", kBags}}, L"method SetSaveParams"},
        {L"SetSaveParamsSpec",
         19,
         {{L"psaImages", kPaths},
          {L"bstrDestFolder", VT_BSTR},
          {L"bstrFileNamePrefix", VT_BSTR},
          {L"lFileFormat", VT_I4}},
         L"method SetSaveParamsSpec"},
        {L"GetEnhancements", 20, {{L"ppsaNames", kPaths, true}}, L"method GetEnhancements"},
        {L"GetDefEnhParams",
         21,
         {{L"bstrName", VT_BSTR}, {L"ppinfBag", kBags, true}},
         L"method GetDefEnhParams"},
        {L"GetProcParams", 22, {{L"ppsaPars", kUnknowns, true}}, L"method GetProcParams"},
        {L"SetProcParams",
         23,
         {{L"psaImages", kPaths}, {L"pinfBag", kBags}, {L"psaProcPars", kUnknowns}},
         L"method SetProcParams"},
    };
}

// IKiln2: the members of IKiln and SetStitchParams (slot 26).
inline std::vector<plat::com::MemberInfo> kiln2Members()
{
    std::vector<plat::com::MemberInfo> members = kilnMembers();
    members.push_back(
        {L"SetStitchParams", 24, {{L"psaImages", kPaths}, {L"pinfBag", kBags}}, L"method SetStitchParams"});
    return members;
}

} // namespace kilnlib

inline const plat::com::InterfaceInfo kIKilnInfo{L"IKiln", IID_IKiln, L"IKiln Interface",
                                                 kilnlib::kilnMembers()};
inline const plat::com::InterfaceInfo kIKiln2Info{L"IKiln2", IID_IKiln2, L"IKiln2 Interface",
                                                  kilnlib::kiln2Members()};

// hResult and dwPagesScanned are declared unsigned long and travel as VT_I4.
inline const plat::com::InterfaceInfo kIKilnEventsInfo{
    L"_IKilnEvents",
    DIID__IKilnEvents,
    L"_IKilnEvents Interface",
    {{L"OnGetCaps",
      Kiln::DISPID_GET_CAPS,
      {{L"hResult", VT_UI4},
       {L"pvarCaps", kilnlib::kVariantRef},
       {L"pvarPars", kilnlib::kVariantRef},
       {L"pvarOutput", kilnlib::kVariantRef},
       {L"pvarError", kilnlib::kVariantRef}},
      L"method OnGetCaps"},
     {L"OnPreview",
      Kiln::DISPID_PREVIEW,
      {{L"lPercents", VT_I4}, {L"bstrFilePath", VT_BSTR}},
      L"method OnPreview"},
     {L"OnProgress",
      Kiln::DISPID_PROGRESS,
      {{L"Action", VT_I4}, {L"dPercents", VT_R8}},
      L"method OnProgress"},
     {L"OnInfo", Kiln::DISPID_INFO, {{L"Action", VT_I4}, {L"bstrInfo", VT_BSTR}}, L"method OnInfo"},
     {L"OnPageDone",
      Kiln::DISPID_PAGE_DONE,
      {{L"Action", VT_I4}, {L"dwPagesScanned", VT_UI4}, {L"bstrFilePath", VT_BSTR}},
      L"method OnPageDone"},
     {L"OnCompleted",
      Kiln::DISPID_COMPLETED,
      {{L"hResult", VT_UI4},
       {L"pvar", kilnlib::kVariantRef},
       {L"pvarOutput", kilnlib::kVariantRef},
       {L"pvarError", kilnlib::kVariantRef}},
      L"method OnCompleted"}}};

// The system interfaces the signatures use (custom interfaces; their numbers are positions only).
inline const plat::com::InterfaceInfo kIPropertyBagInfo{
    L"IPropertyBag",
    IID_IPropertyBag,
    L"",
    {{L"Read", 1, {{L"pszPropName", VT_BSTR}, {L"pVar", kilnlib::kVariantRef}, {L"pErrorLog", VT_UNKNOWN}}},
     {L"Write", 2, {{L"pszPropName", VT_BSTR}, {L"pVar", kilnlib::kVariantRef}}}}};
inline const plat::com::InterfaceInfo kIErrorLogInfo{
    L"IErrorLog",
    IID_IErrorLog,
    L"",
    {{L"AddError", 1, {{L"pszPropName", VT_BSTR}, {L"pExcepInfo", VT_VARIANT}}}}};

inline const plat::com::TypeLibInfo kImageMillLib{
    L"ImageMillLib",
    TLBID_KilnLib,
    L"1.0",
    1033,
    L"ImageMill 1.0 Type Library",
    {&kIKilnInfo, &kIKiln2Info, &kIKilnEventsInfo, &kIPropertyBagInfo, &kIErrorLogInfo},
    {{L"Kiln", CLSID_Kiln, L"ImageMill Class", IID_IKiln2, DIID__IKilnEvents}}};
