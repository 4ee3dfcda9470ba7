// What the library's other parts ask of the Kiln object: its creation for the class factory and
// the enhancement catalogue the processing engine fills its defaults from. The object's insides are
// in CKiln.h, which only its own sources (CKiln*.cpp) and their tests include.
#pragma once

#include <vector>

#include "plat/com.h"

namespace imagemill {

// A new Kiln object asked for riid: CLASS_E_NOAGGREGATION for an outer object; the engines are
// made (each with its image processor) by its final construction, whose failure is returned.
HRESULT CreateKiln(IUnknown* outer, REFIID riid, void** object);
// The enhancement catalogue, 21 names in order.
const std::vector<const wchar_t*>& EnhancementNames();

} // namespace imagemill
