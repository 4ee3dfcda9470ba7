// Conversions of parameter values and the bag readers.
#include "ParamValues.h"

#include "VariantCopy.h"

#include "plat/cnumbers.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <climits>
#include <cmath>
#include <cwchar>

namespace imagemill {
namespace {

// The value a VARIANT stands for, read through its reference; false for a null reference or a
// type that cannot be read.
bool plainValue(const VARIANT& var, VARIANT& out)
{
    return SUCCEEDED(VariantCopyValue(out, var));
}

bool isSigned(VARTYPE vt)
{
    return vt == VT_I1 || vt == VT_I2 || vt == VT_I4;
}

bool isUnsigned(VARTYPE vt)
{
    return vt == VT_UI1 || vt == VT_UI2 || vt == VT_UI4;
}

bool isReal(VARTYPE vt)
{
    return vt == VT_R4 || vt == VT_R8;
}

// A VT_BSTR that is not null, read through a reference.
const BSTR* textOf(const VARIANT& var, VARIANT& plain)
{
    if ((var.vt & VT_TYPEMASK) != VT_BSTR || !plainValue(var, plain) || plain.bstrVal.isNull())
        return nullptr;
    return &plain.bstrVal;
}

// The number a value stands for, as a double.
bool numberOf(const VARIANT& plain, double& value)
{
    if (isSigned(plain.vt))
        value = plain.vt == VT_I1 ? static_cast<signed char>(plain.lVal) : plain.lVal;
    else if (isUnsigned(plain.vt))
        value = plain.ulVal;
    else if (plain.vt == VT_R4)
        value = static_cast<float>(plain.dblVal);
    else if (plain.vt == VT_R8)
        value = plain.dblVal;
    else
        return false;
    return true;
}

// A double truncated toward zero into an int, kept within an int's range.
int truncated(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(x);
}

} // namespace

// Signed and unsigned numbers widened, by value or by reference.
bool ParamToDouble(double& value, const VARIANT& var)
{
    VARIANT plain;
    if (!plainValue(var, plain))
        return false;
    return numberOf(plain, value);
}

// A text that begins with a number in "%lf" form.
bool ParamTextToDouble(double& value, const VARIANT& var)
{
    VARIANT plain;
    const BSTR* text = textOf(var, plain);
    if (!text)
        return false;
    double read = 0;
    plat::CNumbers c; // a stored number is in C conventions
    if (std::swscanf(text->c_str(), L"%lf", &read) != 1)
        return false;
    value = read;
    return true;
}

// The truth value of empty, boolean, numeric and text values.
bool ParamToBool(bool& value, const VARIANT& var)
{
    if (var.vt == VT_EMPTY || var.vt == VT_NULL) {
        value = false;
        return true;
    }
    VARIANT plain;
    if (!plainValue(var, plain))
        return false;
    if (plain.vt == VT_BOOL) {
        value = plain.boolVal != 0;
        return true;
    }
    double number = 0;
    if (numberOf(plain, number)) {
        value = number != 0.0;
        return true;
    }
    if (plain.vt != VT_BSTR || plain.bstrVal.isNull())
        return false;
    const std::wstring& t = plain.bstrVal.str();
    if (t == L"true" || t == L"TRUE" || t == L"1") {
        value = true;
        return true;
    }
    if (t == L"false" || t == L"FALSE" || t == L"0" || t == L"nil") {
        value = false;
        return true;
    }
    return false;
}

// The text of a value in its type's format; a number that does not fit 32 characters fails.
bool ParamToText(std::wstring& text, const VARIANT& var)
{
    VARIANT plain;
    if (!plainValue(var, plain))
        return false;
    wchar_t buf[32];
    int n = -1;
    switch (plain.vt) {
    case VT_BSTR:
        if (plain.bstrVal.isNull())
            return false;
        text = plain.bstrVal.str();
        return true;
    case VT_BOOL:
        text = plain.boolVal != 0 ? L"true" : L"false";
        return true;
    case VT_I1:
        n = std::swprintf(buf, 32, L"%lc",
                          static_cast<wint_t>(static_cast<unsigned char>(plain.lVal & 0xFF)));
        break;
    case VT_I2:
    case VT_I4:
        n = std::swprintf(buf, 32, L"%i", static_cast<int>(plain.lVal));
        break;
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        n = std::swprintf(buf, 32, L"%u", static_cast<unsigned>(plain.ulVal));
        break;
    case VT_R4:
    case VT_R8: {
        plat::CNumbers c; // the engine reads C conventions
        n = std::swprintf(buf, 32, L"%lf", plain.dblVal);
        break;
    }
    default:
        return false;
    }
    if (n < 1)
        return false;
    text.assign(buf, static_cast<std::size_t>(n));
    return true;
}

std::wstring ParamToTextOr(const VARIANT& var, const std::wstring& defaultValue)
{
    std::wstring text;
    return ParamToText(text, var) ? text : defaultValue;
}

bool ParamToBoolOr(const VARIANT& var, bool defaultValue)
{
    bool value = false;
    return ParamToBool(value, var) ? value : defaultValue;
}

// Numbers extended or truncated; a text read as a C integer.
int ParamToIntOr(const VARIANT& var, int defaultValue)
{
    VARIANT plain;
    if (!plainValue(var, plain))
        return defaultValue;
    if (isSigned(plain.vt))
        return plain.vt == VT_I1 ? static_cast<signed char>(plain.lVal) : plain.lVal;
    if (isUnsigned(plain.vt))
        return static_cast<int>(plain.ulVal);
    if (isReal(plain.vt))
        return truncated(plain.vt == VT_R4 ? static_cast<float>(plain.dblVal) : plain.dblVal);
    if (plain.vt != VT_BSTR || plain.bstrVal.isNull())
        return defaultValue;
    const wchar_t* begin = plain.bstrVal.c_str();
    wchar_t* end = nullptr;
    long long n = std::wcstoll(begin, &end, 0);
    if (end == begin)
        return defaultValue;
    return static_cast<int>(n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : n);
}

// Only texts made of a sign, digits and one point pass.
std::wstring ParamToNumberTextOr(const VARIANT& var, const std::wstring& defaultValue)
{
    std::wstring text;
    if (!ParamToText(text, var))
        return defaultValue;
    std::size_t i = text.starts_with(L'-') || text.starts_with(L'+') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= L'0' && text[i] <= L'9')
            digits = true;
        else if (text[i] == L'.' && !point)
            point = true;
        else
            return defaultValue;
    }
    return digits ? text : defaultValue;
}

double ParamToDoubleOr(const VARIANT& var, double defaultValue)
{
    double value = 0;
    if (ParamToDouble(value, var) || ParamTextToDouble(value, var))
        return value;
    return defaultValue;
}

namespace {

// Reads one value with no error log; the VARIANT is cleared whatever happens.
template <class Convert> HRESULT bagRead(IPropertyBag* bag, const std::wstring& name, Convert convert)
{
    if (!bag)
        return E_POINTER;
    VARIANT v;
    HRESULT hr = bag->Read(name.c_str(), &v, nullptr);
    if (FAILED(hr))
        return hr;
    hr = convert(v) ? S_OK : E_FAIL;
    v.clear();
    return hr;
}

} // namespace

HRESULT BagReadText(IPropertyBag* bag, const std::wstring& name, std::wstring& text)
{
    return bagRead(bag, name, [&](const VARIANT& v) { return ParamToText(text, v); });
}

HRESULT BagReadBool(IPropertyBag* bag, const std::wstring& name, bool& value)
{
    return bagRead(bag, name, [&](const VARIANT& v) { return ParamToBool(value, v); });
}

// One of the allowed texts, or a diagnostic and E_INVALIDARG.
HRESULT BagReadChoice(const std::vector<std::wstring>& allowed, const std::wstring& name, std::wstring& text,
                      IPropertyBag* bag, const char* function)
{
    std::wstring value;
    if (HRESULT hr = BagReadText(bag, name, value); FAILED(hr))
        return hr;
    for (const std::wstring& a : allowed)
        if (a == value) {
            text = value;
            return S_OK;
        }
    plat::tracef("Invalid %s=%s parameter value in function %s().", plat::toUtf8(name).c_str(),
                 plat::toUtf8(value).c_str(), function ? function : "");
    return E_INVALIDARG;
}

} // namespace imagemill
