// ZeloOCRWrapper's identities, records and type library: the Zelo OCR wrapper's dual interface over
// the OCR server, for clients.
#pragma once

#include "plat/com.h"
#include "plat/com_typelib.h"
#include "plat/variant.h"

inline constexpr CLSID CLSID_ZeloOCRWrapper_CALDER =
    plat::com::guid("{36FD2437-50B9-48DE-810C-0C8D91C5423D}");
inline constexpr GUID LIBID_ZeloOCRWrapperLib_CALDER =
    plat::com::guid("{4C707712-695A-4FCE-8E89-518907495D86}");

// The recognition parameters: the server's output-format and language codes, and whether the page
// images are also saved as JPEG files beside the document.
struct tagRCGN_PARAMS {
    LONG SizeOf;
    LONG OutputFormat;
    LONG Language;
    LONG SaveAsJPEG;
};

// Zone kinds of tagRCGN_WINDOW::Type.
constexpr LONG RCGN_ZONE_NONE = 0;
constexpr LONG RCGN_ZONE_TEXT = 1;
constexpr LONG RCGN_ZONE_GRAPHIC = 2;
constexpr LONG RCGN_ZONE_TABLE = 3;

// One zone of a page, in the units of the server's zone files.
struct tagRCGN_WINDOW {
    LONG SizeOf;
    LONG Type;
    LONG Left;
    LONG Top;
    LONG Width;
    LONG Height;
};

static_assert(sizeof(tagRCGN_PARAMS) == 16 && sizeof(tagRCGN_WINDOW) == 24);

struct IZeloOCRWrapper_CALDER : IDispatch {
    static constexpr IID iid = plat::com::guid("{695D530C-9918-40C3-A08E-2FB2A29C9FAC}");
    virtual HRESULT SetImageFile(const BSTR& FileName) = 0;
    virtual HRESULT SetDocumentFile(const BSTR& FileName) = 0;
    virtual HRESULT SetParameters(tagRCGN_PARAMS* pParams) = 0;
    virtual HRESULT SinglePageOCR() = 0;
    virtual HRESULT MultiPageStartOCR(LONG Count, BSTR* ImageFiles, tagRCGN_WINDOW** pLayouts,
                                      LONG* pSizes) = 0;
    virtual HRESULT MultiPageQueryOCR(LONG* pProgress) = 0;
    virtual HRESULT MultiPageCancelOCR() = 0;
    virtual HRESULT Open() = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT CalculateLayout(LONG Size, tagRCGN_WINDOW* pLayout, LONG* pCount) = 0;
    virtual HRESULT ApplyLayout(LONG Size, tagRCGN_WINDOW* pLayout) = 0;
    virtual HRESULT Open2(const BSTR& bstrProgID) = 0;
    virtual HRESULT SendCommand(const BSTR& bstrCommand) = 0;

protected:
    ~IZeloOCRWrapper_CALDER() = default;
};

inline constexpr IID IID_IZeloOCRWrapper_CALDER = IZeloOCRWrapper_CALDER::iid;

// The members that carry records or arrays take them only by early binding; their entries carry
// VT_VARIANT and late-bound calls of them are refused.
inline const plat::com::InterfaceInfo kIZeloOCRWrapper_CALDERInfo{
    L"IZeloOCRWrapper_CALDER",
    IID_IZeloOCRWrapper_CALDER,
    L"IZeloOCRWrapper Interface",
    {{L"SetImageFile", 0x60020000, {{L"FileName", VT_BSTR}}},
     {L"SetDocumentFile", 0x60020001, {{L"FileName", VT_BSTR}}},
     {L"SetParameters", 0x60020002, {{L"pParams", VT_VARIANT}}},
     {L"SinglePageOCR", 0x60020003, {}},
     {L"MultiPageStartOCR",
      0x60020004,
      {{L"Count", VT_I4}, {L"ImageFiles", VT_VARIANT}, {L"pLayouts", VT_VARIANT}, {L"pSizes", VT_VARIANT}}},
     {L"MultiPageQueryOCR", 0x60020005, {{L"pProgress", VT_I4, true}}},
     {L"MultiPageCancelOCR", 0x60020006, {}},
     {L"Open", 0x60020007, {}},
     {L"Close", 0x60020008, {}},
     {L"CalculateLayout", 0x60020009, {{L"Size", VT_I4}, {L"pLayout", VT_VARIANT}, {L"pCount", VT_I4, true}}},
     {L"ApplyLayout", 0x6002000A, {{L"Size", VT_I4}, {L"pLayout", VT_VARIANT}}},
     {L"Open2", 0x6002000B, {{L"bstrProgID", VT_BSTR}}},
     {L"SendCommand", 0x6002000C, {{L"bstrCommand", VT_BSTR}}}}};

inline const plat::com::TypeLibInfo kZeloOCRWrapperLib_CALDER{
    L"ZeloOCRWrapperLib_CALDER",
    LIBID_ZeloOCRWrapperLib_CALDER,
    L"1.0",
    0x409,
    L"ZeloOCRWrapper 1.0 Type Library",
    {&kIZeloOCRWrapper_CALDERInfo},
    {{L"ZeloOCRWrapper_CALDER", CLSID_ZeloOCRWrapper_CALDER, L"ZeloOCRWrapper_CALDER Class",
      IID_IZeloOCRWrapper_CALDER, std::nullopt}}};

// The OCR server the wrapper drives: its class id, its ProgIDs, and the result of a command done.
inline constexpr CLSID CLSID_OcrServer = plat::com::guid("{8F1B9242-F4E4-49c2-9D58-1F20F78777B1}");
inline constexpr const wchar_t* kOcrServerProgId = L"QvrOcrServer.Commands";
inline constexpr const wchar_t* kOcrServerProgIdVersioned = L"QvrOcrServer.Commands.1";
constexpr LONG kOcrCommandDone = 0x8000;
