// Name lookup and argument checks of the table-driven IDispatch.
#include "plat/com_dispatch.h"
#include "plat/nocase.h"

#include <cwctype>

namespace plat::com {
namespace {

// Whether a value can stand for a parameter of that type.
bool fits(const Variant& v, VARTYPE type)
{
    switch (type) {
    case VT_VARIANT:
        return true;
    case VT_I4:
        return v.vt == VT_I4 || v.vt == VT_INT || v.vt == VT_I2;
    case VT_R8:
        return v.vt == VT_R8 || v.vt == VT_R4;
    case VT_UI4:
        return v.vt == VT_UI4 || v.vt == VT_I4;
    default:
        return v.vt == type;
    }
}

// Whether two names are equal in any letter case.
bool sameName(std::wstring_view a, const wchar_t* b)
{
    std::size_t i = 0;
    for (; i < a.size(); ++i)
        if (b[i] == 0 || lowerChar(a[i]) != lowerChar(b[i]))
            return false;
    return b[i] == 0;
}

} // namespace

// The argument as a 32-bit number.
LONG DispatchArgs::number(UINT position) const
{
    const Variant& v = (*this)[position];
    return v.vt == VT_UI4 ? static_cast<LONG>(v.ulVal) : v.lVal;
}

// The argument as a double.
double DispatchArgs::real(UINT position) const
{
    return (*this)[position].dblVal;
}

// Answers a member's DISPID and its parameters' positions.
HRESULT dispatchIdsOfNames(const InterfaceInfo& info, const wchar_t** names, UINT count, DISPID* ids)
{
    if (!names || !ids)
        return E_POINTER;
    HRESULT hr = S_OK;
    const MemberInfo* member = nullptr;
    for (UINT i = 0; i < count; ++i) {
        const wchar_t* name = names[i] ? names[i] : L"";
        ids[i] = DISPID_UNKNOWN;
        if (i == 0) {
            if ((member = info.find(std::wstring_view(name))))
                ids[0] = member->id;
        } else if (member) {
            for (std::size_t p = 0; p < member->params.size(); ++p)
                if (sameName(member->params[p].name, name))
                    ids[i] = static_cast<DISPID>(p);
        }
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// Checks the member, the argument count and each argument's type.
HRESULT dispatchCheck(const InterfaceInfo& info, DISPID id, const DISPPARAMS* params, UINT* argError,
                      const MemberInfo** member)
{
    const MemberInfo* m = info.find(id);
    if (!m)
        return DISP_E_MEMBERNOTFOUND;
    UINT given = params ? params->cArgs : 0;
    if (params && params->cNamedArgs)
        return DISP_E_PARAMNOTFOUND;
    if (given != m->inCount() || (given && !params->rgvarg))
        return DISP_E_BADPARAMCOUNT;
    UINT position = 0;
    for (const ParamInfo& p : m->params) {
        if (p.out)
            continue;
        UINT index = given - 1 - position++;
        if (!fits(params->rgvarg[index], p.type)) {
            if (argError)
                *argError = index;
            return DISP_E_TYPEMISMATCH;
        }
    }
    *member = m;
    return S_OK;
}

} // namespace plat::com
