// Deep copies of VARIANTs with their references resolved.
#include "VariantCopy.h"

namespace imagemill {

// The copy, or the reason there is none.
HRESULT VariantCopyValue(VARIANT& dest, const VARIANT& src)
{
    if ((src.vt & VT_ARRAY) && !(src.vt & VT_BYREF) && !src.parray)
        return E_INVALIDARG;
    if (!(src.vt & VT_BYREF)) {
        dest = src;
        return S_OK;
    }
    if (!src.byref)
        return E_INVALIDARG;
    VARIANT out;
    out.vt = src.vt & VT_TYPEMASK;
    switch (out.vt) {
    case VT_I1:
        out.lVal = *src.ref<signed char>();
        break;
    case VT_I2:
        out.lVal = *src.ref<std::int16_t>();
        break;
    case VT_I4:
    case VT_INT:
        out.lVal = *src.ref<LONG>();
        break;
    case VT_UI1:
        out.ulVal = *src.ref<BYTE>();
        break;
    case VT_UI2:
        out.ulVal = *src.ref<std::uint16_t>();
        break;
    case VT_UI4:
    case VT_UINT:
        out.ulVal = *src.ref<ULONG>();
        break;
    case VT_R4:
        out.dblVal = *src.ref<float>();
        break;
    case VT_R8:
        out.dblVal = *src.ref<double>();
        break;
    case VT_BOOL:
        out.boolVal = *src.ref<VARIANT_BOOL>();
        break;
    case VT_ERROR:
        out.scode = *src.ref<SCODE>();
        break;
    case VT_BSTR:
        out.bstrVal = *src.ref<BSTR>();
        break;
    case VT_UNKNOWN:
        out.punkVal = *src.ref<ComPtr<IUnknown>>();
        break;
    case VT_DISPATCH:
        out.pdispVal = *src.ref<ComPtr<IDispatch>>();
        break;
    case VT_VARIANT: {
        const VARIANT& inner = *src.ref<VARIANT>();
        if (inner.vt & VT_BYREF)
            return DISP_E_BADVARTYPE; // a reference to a reference
        return VariantCopyValue(dest, inner);
    }
    default:
        return DISP_E_BADVARTYPE;
    }
    dest = std::move(out);
    return S_OK;
}

} // namespace imagemill
