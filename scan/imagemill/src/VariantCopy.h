// A VARIANT copied as a value that owns everything it needs: strings and arrays duplicated,
// interface pointers shared, and a by-reference value replaced by the value it points at, so the
// copy never points into memory that someone else frees.
#pragma once

#include "plat/variant.h"

namespace imagemill {

// S_OK with the copy in dest; E_INVALIDARG for a null reference or an array type without its
// array, DISP_E_BADVARTYPE for a reference to a type that cannot be read; dest is then unchanged.
HRESULT VariantCopyValue(VARIANT& dest, const VARIANT& src);

} // namespace imagemill
