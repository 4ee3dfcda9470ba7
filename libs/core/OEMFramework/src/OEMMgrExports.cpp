// The plain OEM lookup functions.
#include "OEMFramework/OEMMgrExports.h"

#include "OEMFramework/COEMManager.h"

#include <algorithm>
#include <climits>

namespace {

// Looks a key up with a fresh manager and copies the value into the caller's buffer when it fits.
HRESULT lookupInto(enAgentCategory category, const wchar_t* key, wchar_t** buffer, int* length,
                   int bufferChars)
{
    if (!buffer || !*buffer || !length)
        return E_POINTER;
    if (bufferChars <= 0)
        return E_INVALIDARG;
    std::wstring value;
    if (key) {
        COEMManager mgr;
        mgr.Initialize();
        mgr.getPropertyValue(category, key, value);
        mgr.UnInitialize();
    }
    *length = static_cast<int>(std::min<std::size_t>(value.size(), INT_MAX));
    wchar_t* out = *buffer;
    if (value.size() >= static_cast<std::size_t>(bufferChars)) {
        out[0] = L'\0';
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy(value.begin(), value.end(), out);
    out[value.size()] = L'\0';
    return S_OK;
}

} // namespace

extern "C" {

// An OEM value (category 2).
HRESULT OEMMgr_OEM_GetPropertyValue(const wchar_t* key, void*, wchar_t** buffer, int* length, int bufferChars)
{
    return lookupInto(enAgentCategoryOEM, key, buffer, length, bufferChars);
}

// A manufacturer value (category 3).
HRESULT OEMMgr_MFR_GetPropertyValue(const wchar_t* key, void*, wchar_t** buffer, int* length, int bufferChars)
{
    return lookupInto(enAgentCategoryManufacturer, key, buffer, length, bufferChars);
}
}
