// One-dimensional safe arrays.
#include "plat/variant.h"

namespace plat::com {

namespace {

bool supportedElement(VARTYPE t)
{
    switch (t) {
    case VT_VARIANT:
    case VT_BSTR:
    case VT_I4:
    case VT_UI4:
    case VT_BOOL:
    case VT_R8:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return true;
    default:
        return false;
    }
}

// An empty element of the given type: VT_EMPTY in a VARIANT array, else a zero (or null) value.
Variant emptyElement(VARTYPE t)
{
    Variant v;
    if (t != VT_VARIANT)
        v.vt = t;
    return v;
}

} // namespace

// An array of count empty elements.
SafeArray::SafeArray(VARTYPE elementType, ULONG count, LONG lowerBound)
    : type_(elementType), lower_(lowerBound)
{
    if (!supportedElement(elementType))
        throw std::invalid_argument("unsupported safe array element type");
    items_.assign(count, emptyElement(elementType));
}

// The element at index.
HRESULT SafeArray::getElement(LONG index, Variant& out) const
{
    auto at = static_cast<long long>(index) - lower_;
    if (at < 0 || at >= static_cast<long long>(items_.size()))
        return DISP_E_BADINDEX;
    out = items_[static_cast<std::size_t>(at)];
    return S_OK;
}

// Stores value at index.
HRESULT SafeArray::putElement(LONG index, const Variant& value)
{
    auto at = static_cast<long long>(index) - lower_;
    if (at < 0 || at >= static_cast<long long>(items_.size()))
        return DISP_E_BADINDEX;
    if (!fits(value))
        return DISP_E_TYPEMISMATCH;
    items_[static_cast<std::size_t>(at)] = value;
    return S_OK;
}

// Appends one element.
HRESULT SafeArray::append(const Variant& value)
{
    if (!fits(value))
        return DISP_E_TYPEMISMATCH;
    items_.push_back(value);
    return S_OK;
}

// Grows or shrinks to count elements.
void SafeArray::resize(ULONG count)
{
    items_.resize(count, emptyElement(type_));
}

} // namespace plat::com
