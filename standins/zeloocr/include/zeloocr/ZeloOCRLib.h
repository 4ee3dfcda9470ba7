// The Zelo OCR component's identities and its dual interface, for clients: a recogniser that takes
// its engine's format and language codes, an output file, the pages, and answers its progress.
#pragma once

#include "plat/com.h"
#include "plat/com_typelib.h"
#include "plat/variant.h"

inline constexpr CLSID CLSID_ZeloOCR = plat::com::guid("{612FDF97-02DB-4A85-B8B8-2EDC65E42084}");
inline constexpr GUID LIBID_ZeloOCRLib = plat::com::guid("{3E0B6C51-7A0D-4F0B-9C71-52A1D7E40C1B}");

struct IZeloOCR : IDispatch {
    static constexpr IID iid = plat::com::guid("{5A79579F-82B3-4CB7-9E43-4A382967E2B0}");
    // The document's format and the pages' language, in the engine's codes.
    virtual HRESULT InitIRIS(LONG format, LONG language) = 0;
    virtual HRESULT SetOutputFilename(const BSTR& fileName) = 0;
    // Starts recognising the pages into the output file.
    virtual HRESULT StartOCR(LONG count, SAFEARRAY** files) = 0;
    // Percent done; 100 once the run is over (with a failure when it did not write the document).
    virtual HRESULT GetProgress(LONG* progress) = 0;

protected:
    ~IZeloOCR() = default;
};

inline constexpr IID IID_IZeloOCR = IZeloOCR::iid;

inline const plat::com::InterfaceInfo kIZeloOCRInfo{
    L"IZeloOCR",
    IID_IZeloOCR,
    L"IZeloOCR Interface",
    {{L"InitIRIS", 1, {{L"format", VT_I4}, {L"language", VT_I4}}},
     {L"SetOutputFilename", 2, {{L"fileName", VT_BSTR}}},
     {L"StartOCR", 3, {{L"count", VT_I4}, {L"files", static_cast<VARTYPE>(VT_ARRAY | VT_BSTR)}}},
     {L"GetProgress", 4, {{L"progress", VT_I4, true}}}}};

inline const plat::com::TypeLibInfo kZeloOCRLib{
    L"ZeloOCRLib",
    LIBID_ZeloOCRLib,
    L"1.0",
    0x409,
    L"ZeloOCR 1.0 Type Library",
    {&kIZeloOCRInfo},
    {{L"ZeloOCR", CLSID_ZeloOCR, L"ZeloOCR Class", IID_IZeloOCR, std::nullopt}}};
