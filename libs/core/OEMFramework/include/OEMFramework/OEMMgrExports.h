// Plain lookups of one OEM value for callers that cannot use COEMManager.
#pragma once

#include "plat/types.h"

extern "C" {
// Looks an OEM key up (category 2). `buffer` points to the caller's buffer of `bufferChars`
// characters; `length` receives the value's length without the terminator. The value and its
// terminator are written only when they fit; otherwise the buffer gets an empty string (when it has
// room for one) and the result is HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER). 0 on success, also
// when the key is not found (length 0).
HRESULT OEMMgr_OEM_GetPropertyValue(const wchar_t* key, void* reserved, wchar_t** buffer, int* length,
                                    int bufferChars);
// The same for a manufacturer key (category 3: relative to "oem.manufacturers.").
HRESULT OEMMgr_MFR_GetPropertyValue(const wchar_t* key, void* reserved, wchar_t** buffer, int* length,
                                    int bufferChars);
}
