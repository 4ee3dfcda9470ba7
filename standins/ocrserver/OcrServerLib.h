// The OCR server's identities and its one automation method, "string_command".
#pragma once

#include "plat/com.h"
#include "plat/com_typelib.h"

inline constexpr CLSID CLSID_QvrOcrServer = plat::com::guid("{8F1B9242-F4E4-49c2-9D58-1F20F78777B1}");
inline constexpr GUID LIBID_QvrOcrServerLib = plat::com::guid("{49654080-5B79-4A98-A229-0AF4A01B797C}");

struct IQvrOcrServer : IDispatch {
    static constexpr IID iid = plat::com::guid("{738896FC-A02B-4FE9-8490-2319C2302B77}");
    // Does one command; *result is 0x8000 when it was done, 0 when not.
    virtual HRESULT string_command(const BSTR& command, LONG* result) = 0;

protected:
    ~IQvrOcrServer() = default;
};

inline const plat::com::InterfaceInfo kIQvrOcrServerInfo{
    L"IQvrOcrServer",
    IQvrOcrServer::iid,
    L"IQvrOcrServer Interface",
    {{L"string_command", 1, {{L"command", VT_BSTR}, {L"result", VT_I4, true}}}}};

inline const plat::com::TypeLibInfo kQvrOcrServerLib{
    L"QvrOcrServerLib",
    LIBID_QvrOcrServerLib,
    L"1.0",
    0x409,
    L"QvrOcrServer 1.0 Type Library",
    {&kIQvrOcrServerInfo},
    {{L"QvrOcrServer", CLSID_QvrOcrServer, L"QvrOcrServer Class", IQvrOcrServer::iid, std::nullopt}}};
