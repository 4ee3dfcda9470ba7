// A small ITypeInfo over an interface's member table (plat/com_typelib.h): the interface's
// attributes, each member's description, names and documentation, and name lookup. What it
// describes is the table's: the members in table order, their DISPIDs (gaps kept), parameter types
// and directions, and help strings. A dispatch implementation hands it out from GetTypeInfo.
#pragma once

#include "plat/com.h"
#include "plat/com_typelib.h"
#include "plat/variant.h"

#include <vector>

using MEMBERID = DISPID;
constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

constexpr VARTYPE VT_HRESULT = 25;

constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802Bu);

enum TYPEKIND { TKIND_ENUM, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS };
enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4 };

constexpr WORD PARAMFLAG_FIN = 0x1;
constexpr WORD PARAMFLAG_FOUT = 0x2;

// The interface as a whole.
struct TYPEATTR {
    GUID guid{};
    LCID lcid = 0;
    TYPEKIND typekind = TKIND_DISPATCH;
    WORD cFuncs = 0;
};

// One parameter: its type and direction.
struct ELEMDESC {
    VARTYPE vt = VT_VARIANT;
    WORD wParamFlags = PARAMFLAG_FIN;
};

// One member.
struct FUNCDESC {
    MEMBERID memid = MEMBERID_NIL;
    INVOKEKIND invkind = INVOKE_FUNC;
    std::vector<ELEMDESC> params; // in declaration order
    VARTYPE returnType = VT_HRESULT;
};

struct ITypeInfo : IUnknown {
    static constexpr IID iid = plat::com::guid("{00020401-0000-0000-C000-000000000046}");
    // The interface's IID, kind and member count.
    virtual HRESULT GetTypeAttr(TYPEATTR* attr) = 0;
    // The member at index (table order); TYPE_E_ELEMENTNOTFOUND past the last.
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC* desc) = 0;
    // The member's name followed by its parameters' names, at most maxNames of them.
    virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) = 0;
    // A member's DISPID and its parameters' positions, as IDispatch::GetIDsOfNames answers them.
    virtual HRESULT GetIDsOfNames(const wchar_t** names, UINT count, MEMBERID* ids) = 0;
    // The member's name and help string; MEMBERID_NIL gives the interface's. Null pointers are skipped.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, DWORD* helpContext,
                                     BSTR* helpFile) = 0;

protected:
    ~ITypeInfo() = default;
};

inline constexpr IID IID_ITypeInfo = ITypeInfo::iid;

namespace plat::com {

// A type information object over the table, which must outlive it; one reference for the caller.
HRESULT createTypeInfo(const InterfaceInfo& info, LCID locale, ITypeInfo** out);

} // namespace plat::com
