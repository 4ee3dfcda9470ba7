// Engine parameter values: VARIANTs of whatever type a client chose, read as numbers, truth
// values and texts for the scripts, and the bag readers built on them. A by-reference value is
// read through its reference; a null reference converts to nothing.
#pragma once

#include "plat/variant.h"

#include <string>
#include <vector>

namespace imagemill {

// VT_I1, VT_I2, VT_I4, VT_UI1, VT_UI2, VT_UI4, VT_R4 or VT_R8 as a double.
bool ParamToDouble(double& value, const VARIANT& var);
// A text (VT_BSTR) that starts with a number.
bool ParamTextToDouble(double& value, const VARIANT& var);
// VT_EMPTY and VT_NULL false; VT_BOOL; a number other than 0; the texts true, TRUE, 1, false,
// FALSE, 0 and nil.
bool ParamToBool(bool& value, const VARIANT& var);
// "%i", "%c" for VT_I1, "%u", "%lf", "true"/"false" or the text itself; text is written only on
// success.
bool ParamToText(std::wstring& text, const VARIANT& var);

std::wstring ParamToTextOr(const VARIANT& var, const std::wstring& defaultValue);
bool ParamToBoolOr(const VARIANT& var, bool defaultValue);
// A number (truncated toward zero) or a text read as "%i" (decimal, 0x hexadecimal, 0 octal).
int ParamToIntOr(const VARIANT& var, int defaultValue);
// A number, else a text that starts with one.
double ParamToDoubleOr(const VARIANT& var, double defaultValue);

// The value's text when it is a plain decimal number (a sign, digits, one point), else the default:
// what may go into a script unquoted.
std::wstring ParamToNumberTextOr(const VARIANT& var, const std::wstring& defaultValue);

// The bag's value as text: the Read's failure, E_FAIL when it does not convert, else S_OK.
HRESULT BagReadText(IPropertyBag* bag, const std::wstring& name, std::wstring& text);
// The bag's value as a truth value, likewise.
HRESULT BagReadBool(IPropertyBag* bag, const std::wstring& name, bool& value);
// The bag's text when it is one of the allowed texts (exactly); E_INVALIDARG, with a diagnostic
// naming the function, when it is not.
HRESULT BagReadChoice(const std::vector<std::wstring>& allowed, const std::wstring& name, std::wstring& text,
                      IPropertyBag* bag, const char* function);

} // namespace imagemill
