// wrapKeshenOCR's identities and type library: the two Keshen OCR wrapper classes and their dual
// interfaces, for clients.
#pragma once

#include "plat/com.h"
#include "plat/com_typelib.h"
#include "plat/variant.h"

inline constexpr CLSID CLSID_KeshenOCRWrapper = plat::com::guid("{686A1894-3842-42E1-83F2-8B3754C3CFB7}");
inline constexpr CLSID CLSID_KeshenOCRWrapper2 = plat::com::guid("{68A74171-BA31-4D05-B26A-AA2B58414682}");
inline constexpr GUID LIBID_wrapKeshenOCRLib = plat::com::guid("{D21374A1-B9B4-4D9F-87FC-8C33124D02F8}");
// The library's AppID is its LIBID.
inline constexpr GUID APPID_wrapKeshenOCR = LIBID_wrapKeshenOCRLib;

// Output formats the scan programs pass through to the engine.
constexpr LONG KESHEN_FORMAT_RTF = 1;
constexpr LONG KESHEN_FORMAT_PDF = 2;
constexpr LONG KESHEN_FORMAT_CSV = 3;
constexpr LONG KESHEN_FORMAT_TEXT = 4;
constexpr LONG KESHEN_FORMAT_TEXT2 = 5;
constexpr LONG KESHEN_FORMAT_WORD = 8;
constexpr LONG KESHEN_FORMAT_HTML = 9;
// The engine's code for English.
constexpr LONG KESHEN_LANGUAGE_ENGLISH = 6;

struct IKeshenOCRWrapper : IDispatch {
    static constexpr IID iid = plat::com::guid("{EAE97984-854E-49DF-929D-8DE4BFC578D5}");
    virtual HRESULT InitOCR(LONG format, LONG langId) = 0;
    virtual HRESULT StartOCR(LONG filesCount, SAFEARRAY** filesNames) = 0;
    virtual HRESULT SetOutputFilename(const BSTR& fileName) = 0;
    virtual HRESULT GetProgressPercent(LONG* prcent) = 0;
    virtual HRESULT CancelOCR() = 0;
    virtual HRESULT IsWordOutputSupported(unsigned char* isSupported) = 0;

protected:
    ~IKeshenOCRWrapper() = default;
};

// The first interface's methods with the same DISPIDs, and the JPEG quality.
struct IKeshenOCRWrapper2 : IDispatch {
    static constexpr IID iid = plat::com::guid("{050B0B24-88B7-4C5C-B2E1-C4980CAF728C}");
    virtual HRESULT InitOCR(LONG format, LONG langId) = 0;
    virtual HRESULT StartOCR(LONG filesCount, SAFEARRAY** filesNames) = 0;
    virtual HRESULT SetOutputFilename(const BSTR& fileName) = 0;
    virtual HRESULT GetProgressPercent(LONG* prcent) = 0;
    virtual HRESULT CancelOCR() = 0;
    virtual HRESULT IsWordOutputSupported(unsigned char* isSupported) = 0;
    virtual HRESULT SetJPEGCompression(LONG compression) = 0;

protected:
    ~IKeshenOCRWrapper2() = default;
};

// Beside both interfaces, for callers that poll the progress: waits for the running job's end, so
// that its result is handed over when it is ready and not at the next poll.
struct IKeshenOCRWait : IUnknown {
    static constexpr IID iid = plat::com::guid("{E3AB20CF-562F-4FDE-B366-9333144C2BBE}");
    // At most limitMs; S_OK when no job runs (any more), S_FALSE when it still runs.
    virtual HRESULT WaitOCR(LONG limitMs) = 0;

protected:
    ~IKeshenOCRWait() = default;
};

inline constexpr IID IID_IKeshenOCRWrapper = IKeshenOCRWrapper::iid;
inline constexpr IID IID_IKeshenOCRWrapper2 = IKeshenOCRWrapper2::iid;

namespace keshen::detail {

// The six members both interfaces share.
inline std::vector<plat::com::MemberInfo> sharedMembers()
{
    return {{L"InitOCR", 1, {{L"format", VT_I4}, {L"langId", VT_I4}}, L"initilizes ocr context"},
            {L"StartOCR",
             2,
             {{L"filesCount", VT_I4}, {L"filesNames", static_cast<VARTYPE>(VT_ARRAY | VT_BSTR)}},
             L"performs ocr process"},
            {L"SetOutputFilename", 3, {{L"fileName", VT_BSTR}}, L"sets output file"},
            {L"GetProgressPercent",
             4,
             {{L"prcent", VT_I4, true}},
             L"gets progress percent and progress status through return result"},
            {L"CancelOCR", 5, {}, L"interrupts the process and removes temporary results"},
            {L"IsWordOutputSupported",
             6,
             {{L"isSupported", VT_UI1, true}},
             L"checks if word output is supported"}};
}

inline std::vector<plat::com::MemberInfo> secondMembers()
{
    std::vector<plat::com::MemberInfo> m = sharedMembers();
    m.push_back({L"SetJPEGCompression",
                 7,
                 {{L"compression", VT_I4}},
                 L"sets value of jpeg comression level for output images"});
    return m;
}

} // namespace keshen::detail

inline const plat::com::InterfaceInfo kIKeshenOCRWrapperInfo{L"IKeshenOCRWrapper", IID_IKeshenOCRWrapper,
                                                             L"IKeshenOCRWrapper Interface",
                                                             keshen::detail::sharedMembers()};
inline const plat::com::InterfaceInfo kIKeshenOCRWrapper2Info{L"IKeshenOCRWrapper2", IID_IKeshenOCRWrapper2,
                                                              L"IKeshenOCRWrapper2 Interface",
                                                              keshen::detail::secondMembers()};

inline const plat::com::TypeLibInfo kwrapKeshenOCRLib{
    L"wrapKeshenOCRLib",
    LIBID_wrapKeshenOCRLib,
    L"1.0",
    0x409,
    L"wrapKeshenOCR 1.0 Type Library",
    {&kIKeshenOCRWrapperInfo, &kIKeshenOCRWrapper2Info},
    {{L"KeshenOCRWrapper", CLSID_KeshenOCRWrapper, L"KeshenOCRWrapper Class", IID_IKeshenOCRWrapper,
      std::nullopt},
     {L"KeshenOCRWrapper2", CLSID_KeshenOCRWrapper2, L"KeshenOCRWrapper2 Class", IID_IKeshenOCRWrapper2,
      std::nullopt}}};
