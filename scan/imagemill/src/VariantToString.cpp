// Type names and value texts of VARIANTs.
#include "VariantToString.h"

#include <cwchar>
#include <sstream>

namespace imagemill {
namespace {

// The name of a VARTYPE number (the low eight bits of a type) with the flag texts.
std::wstring typeName(VARTYPE vt)
{
    static const wchar_t* const kLow[] = {L"VT_EMPTY",   L"VT_NULL",     L"VT_I2",     L"VT_I4",
                                          L"VT_R4",      L"VT_R8",       L"VT_CY",     L"VT_DATE",
                                          L"VT_BSTR",    L"VT_DISPATCH", L"VT_ERROR",  L"VT_BOOL",
                                          L"VT_VARIANT", L"VT_UNKNOWN",  L"VT_DECIMAL"};
    static const wchar_t* const kHigh[] = {L"VT_I1", L"VT_UI1", L"VT_UI2", L"VT_UI4",
                                           L"VT_I8", L"VT_UI8", L"VT_INT", L"VT_UINT"};
    unsigned low = vt & 0xFF;
    std::wstring name = low <= 14 ? kLow[low] : (low >= 16 && low <= 23) ? kHigh[low - 16] : L"unknown type";
    if (vt & VT_BYREF)
        name += L"|BYREF";
    if (vt & VT_ARRAY)
        name += L"|ARRAY";
    return name;
}

// The value text chosen by the whole type word.
std::wstring valueText(const VARIANT& v)
{
    wchar_t buf[64];
    switch (v.vt) {
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_BOOL:
        return std::to_wstring(v.vt == VT_BOOL ? static_cast<LONG>(v.boolVal) : v.lVal);
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
        return std::to_wstring(v.ulVal);
    case VT_R4:
    case VT_R8: {
        std::wostringstream out;
        out << v.dblVal;
        return out.str();
    }
    case VT_BSTR:
        return v.bstrVal.str();
    case VT_DISPATCH:
    case VT_UNKNOWN:
        std::swprintf(buf, 64, L"%p",
                      v.vt == VT_DISPATCH ? static_cast<void*>(v.pdispVal.get())
                                          : static_cast<void*>(v.punkVal.get()));
        return buf;
    case VT_ERROR:
        return L"hr=" + std::to_wstring(v.scode);
    case VT_I1:
        return std::wstring(1, static_cast<wchar_t>(static_cast<unsigned char>(v.lVal & 0xFF)));
    default:
        return L"<UNKNOWN TYPE>";
    }
}

} // namespace

// "VT_EMPTY" alone for an empty value; else the value text and the type in parentheses.
std::wstring VariantToString(const VARIANT& v)
{
    if (v.vt == VT_EMPTY)
        return L"VT_EMPTY";
    return valueText(v) + L"(" + typeName(v.vt) + L")";
}

} // namespace imagemill
