// The text form of a VARIANT for dumps: the value text, then the type name with its flags in
// parentheses, as in 300(VT_I4), abc(VT_BSTR) or <UNKNOWN TYPE>(VT_BSTR|ARRAY).
#pragma once

#include "plat/variant.h"

#include <string>

namespace imagemill {

std::wstring VariantToString(const VARIANT& v);

} // namespace imagemill
