// Automation values: BSTR (a wide string that can be null), VARIANT and one-dimensional SAFEARRAY,
// as value types that free what they hold, plus the argument block of IDispatch::Invoke.
//
// A function that "returns a newly allocated BSTR the caller frees" fills a Bstr out-parameter; the
// caller's Bstr frees it when it goes. A Variant keeps the familiar fields (vt, lVal, bstrVal, ...);
// only the field that vt names is meaningful. A VT_BYREF value holds a pointer, possibly null, to
// a value of its base type that someone else owns (see Variant::byref).
#pragma once

#include "plat/com.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using SCODE = LONG;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_CY = 6;
constexpr VARTYPE VT_DATE = 7;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_DECIMAL = 14;
constexpr VARTYPE VT_I1 = 16;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_UI2 = 18;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_I8 = 20;
constexpr VARTYPE VT_UI8 = 21;
constexpr VARTYPE VT_INT = 22;
constexpr VARTYPE VT_UINT = 23;
constexpr VARTYPE VT_ARRAY = 0x2000;
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

namespace plat::com {

// A wide string that can be null; a null one reads as empty.
class Bstr {
public:
    Bstr() = default;
    Bstr(std::nullptr_t) {}
    Bstr(std::wstring_view text) : s_(std::wstring(text)) {}
    Bstr(const std::wstring& text) : s_(text) {}
    Bstr(std::wstring&& text) : s_(std::move(text)) {}
    // A null pointer gives a null string.
    Bstr(const wchar_t* text)
    {
        if (text)
            s_ = std::wstring(text);
    }

    bool isNull() const { return !s_.has_value(); }
    // The text; empty for a null string.
    const std::wstring& str() const { return s_ ? *s_ : empty(); }
    const wchar_t* c_str() const { return str().c_str(); }
    // The characters, or nullptr for a null string.
    const wchar_t* get() const { return s_ ? s_->c_str() : nullptr; }
    std::size_t length() const { return s_ ? s_->size() : 0; }
    void reset() { s_.reset(); }

    friend bool operator==(const Bstr& a, std::nullptr_t) { return a.isNull(); }
    // Null and empty strings compare equal, as their lengths do.
    friend bool operator==(const Bstr& a, const Bstr& b) { return a.str() == b.str(); }
    friend bool operator==(const Bstr& a, std::wstring_view b) { return a.str() == b; }
    friend bool operator==(const Bstr& a, const wchar_t* b) { return b ? a.str() == b : a.isNull(); }

private:
    static const std::wstring& empty()
    {
        static const std::wstring e;
        return e;
    }
    std::optional<std::wstring> s_;
};

class SafeArray;

// A tagged value; copies copy the array and add references to interface pointers.
struct Variant {
    VARTYPE vt = VT_EMPTY;
    LONG lVal = 0;                        // VT_I4 (and VT_I2, VT_I1, VT_INT)
    ULONG ulVal = 0;                      // VT_UI4 (and VT_UI2, VT_UI1, VT_UINT)
    double dblVal = 0;                    // VT_R8 (and VT_R4)
    VARIANT_BOOL boolVal = VARIANT_FALSE; // VT_BOOL
    SCODE scode = 0;                      // VT_ERROR
    Bstr bstrVal;                         // VT_BSTR
    ComPtr<IUnknown> punkVal;             // VT_UNKNOWN
    ComPtr<IDispatch> pdispVal;           // VT_DISPATCH
    std::unique_ptr<SafeArray> parray;    // VT_ARRAY | element type
    // VT_BYREF | base type: what it points at, not owned: signed char (VT_I1), BYTE (VT_UI1), SHORT
    // (VT_I2), USHORT (VT_UI2), LONG (VT_I4), ULONG (VT_UI4), INT (VT_INT), UINT (VT_UINT), float
    // (VT_R4), double (VT_R8), VARIANT_BOOL (VT_BOOL), SCODE (VT_ERROR), BSTR (VT_BSTR), Variant
    // (VT_VARIANT), ComPtr<IUnknown> (VT_UNKNOWN) or ComPtr<IDispatch> (VT_DISPATCH).
    void* byref = nullptr;

    Variant() = default;
    Variant(LONG v) : vt(VT_I4), lVal(v) {}
    Variant(bool v) : vt(VT_BOOL), boolVal(v ? VARIANT_TRUE : VARIANT_FALSE) {}
    Variant(double v) : vt(VT_R8), dblVal(v) {}
    Variant(Bstr v) : vt(VT_BSTR), bstrVal(std::move(v)) {}
    Variant(const wchar_t* v) : vt(VT_BSTR), bstrVal(v) {}
    Variant(std::wstring_view v) : vt(VT_BSTR), bstrVal(v) {}
    Variant(const std::wstring& v) : vt(VT_BSTR), bstrVal(v) {}
    Variant(ComPtr<IDispatch> v) : vt(VT_DISPATCH), pdispVal(std::move(v)) {}
    Variant(ComPtr<IUnknown> v) : vt(VT_UNKNOWN), punkVal(std::move(v)) {}
    Variant(SafeArray array);
    static Variant fromUI4(ULONG v);
    static Variant fromError(SCODE v);
    static Variant null();
    // A VT_BYREF value of type base pointing at target (which may be null).
    static Variant byRef(VARTYPE base, void* target);
    // A VT_BYREF | VT_VARIANT value pointing at target.
    static Variant byRef(Variant* target) { return byRef(VT_VARIANT, target); }
    // What a VT_BYREF value points at, as the base type's C++ type.
    template <class T> T* ref() const { return static_cast<T*>(byref); }

    Variant(const Variant& o);
    Variant(Variant&& o) noexcept;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;
    ~Variant();

    // Back to VT_EMPTY, releasing what it held.
    void clear();
    bool isEmpty() const { return vt == VT_EMPTY; }
};

// A one-dimensional array of VARIANT, BSTR or plain numbers, with a lower bound (0 by default).
// Elements are held as Variants whose vt is the element type (any vt for a VT_VARIANT array).
class SafeArray {
public:
    // Element types VT_VARIANT, VT_BSTR, VT_I4, VT_UI4, VT_BOOL, VT_R8, VT_UNKNOWN or VT_DISPATCH;
    // throws std::invalid_argument for another.
    explicit SafeArray(VARTYPE elementType = VT_VARIANT, ULONG count = 0, LONG lowerBound = 0);

    VARTYPE vartype() const { return type_; }
    LONG lowerBound() const { return lower_; }
    // The last index; lowerBound() - 1 when empty.
    LONG upperBound() const { return lower_ + static_cast<LONG>(items_.size()) - 1; }
    ULONG size() const { return static_cast<ULONG>(items_.size()); }

    // The element at index; DISP_E_BADINDEX outside the bounds.
    HRESULT getElement(LONG index, Variant& out) const;
    // Stores value at index; DISP_E_BADINDEX outside the bounds, DISP_E_TYPEMISMATCH when value is
    // not of the element type.
    HRESULT putElement(LONG index, const Variant& value);
    // Appends one element; DISP_E_TYPEMISMATCH as putElement.
    HRESULT append(const Variant& value);
    // Grows or shrinks to count elements; new ones are empty elements of the element type.
    void resize(ULONG count);
    const std::vector<Variant>& items() const { return items_; }

private:
    bool fits(const Variant& v) const { return type_ == VT_VARIANT || v.vt == type_; }
    VARTYPE type_;
    LONG lower_;
    std::vector<Variant> items_;
};

inline Variant::Variant(SafeArray array)
    : vt(static_cast<VARTYPE>(VT_ARRAY | array.vartype())),
      parray(std::make_unique<SafeArray>(std::move(array)))
{
}

inline Variant Variant::fromUI4(ULONG v)
{
    Variant out;
    out.vt = VT_UI4;
    out.ulVal = v;
    return out;
}

inline Variant Variant::fromError(SCODE v)
{
    Variant out;
    out.vt = VT_ERROR;
    out.scode = v;
    return out;
}

inline Variant Variant::null()
{
    Variant out;
    out.vt = VT_NULL;
    return out;
}

inline Variant Variant::byRef(VARTYPE base, void* target)
{
    Variant out;
    out.vt = static_cast<VARTYPE>(VT_BYREF | (base & VT_TYPEMASK));
    out.byref = target;
    return out;
}

inline Variant::Variant(const Variant& o)
    : vt(o.vt), lVal(o.lVal), ulVal(o.ulVal), dblVal(o.dblVal), boolVal(o.boolVal), scode(o.scode),
      bstrVal(o.bstrVal), punkVal(o.punkVal), pdispVal(o.pdispVal),
      parray(o.parray ? std::make_unique<SafeArray>(*o.parray) : nullptr), byref(o.byref)
{
}

inline Variant::Variant(Variant&& o) noexcept
    : vt(o.vt), lVal(o.lVal), ulVal(o.ulVal), dblVal(o.dblVal), boolVal(o.boolVal), scode(o.scode),
      bstrVal(std::move(o.bstrVal)), punkVal(std::move(o.punkVal)), pdispVal(std::move(o.pdispVal)),
      parray(std::move(o.parray)), byref(o.byref)
{
    o.clear();
}

inline Variant& Variant::operator=(const Variant& o)
{
    if (this != &o) {
        Variant copy(o);
        *this = std::move(copy);
    }
    return *this;
}

inline Variant& Variant::operator=(Variant&& o) noexcept
{
    if (this != &o) {
        vt = o.vt;
        lVal = o.lVal;
        ulVal = o.ulVal;
        dblVal = o.dblVal;
        boolVal = o.boolVal;
        scode = o.scode;
        bstrVal = std::move(o.bstrVal);
        punkVal = std::move(o.punkVal);
        pdispVal = std::move(o.pdispVal);
        parray = std::move(o.parray);
        byref = o.byref;
        o.clear();
    }
    return *this;
}

inline Variant::~Variant() = default;

inline void Variant::clear()
{
    vt = VT_EMPTY;
    lVal = 0;
    ulVal = 0;
    dblVal = 0;
    boolVal = VARIANT_FALSE;
    scode = 0;
    bstrVal.reset();
    punkVal.reset();
    pdispVal.reset();
    parray.reset();
    byref = nullptr;
}

} // namespace plat::com

using BSTR = plat::com::Bstr;
using VARIANT = plat::com::Variant;
using VARIANTARG = plat::com::Variant;
using SAFEARRAY = plat::com::SafeArray;

// The arguments of IDispatch::Invoke, positional ones in reverse order as usual.
struct DISPPARAMS {
    VARIANTARG* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

// What a failed Invoke reports.
struct EXCEPINFO {
    WORD wCode = 0;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext = 0;
    SCODE scode = 0;
};

// Familiar calls over the value types.
inline BSTR SysAllocString(const wchar_t* text)
{
    return BSTR(text);
}
// A string of the first length characters of text (zeros when text is null).
inline BSTR SysAllocStringLen(const wchar_t* text, UINT length)
{
    return text ? BSTR(std::wstring_view(text, length)) : BSTR(std::wstring(length, L'\0'));
}
inline void SysFreeString(BSTR& s)
{
    s.reset();
}
inline UINT SysStringLen(const BSTR& s)
{
    return static_cast<UINT>(s.length());
}
inline void VariantInit(VARIANT* v)
{
    if (v)
        v->clear();
}
inline HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_INVALIDARG;
    v->clear();
    return S_OK;
}
inline HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    *dest = *src;
    return S_OK;
}
