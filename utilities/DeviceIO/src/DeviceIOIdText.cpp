#include "DeviceIOIdText.h"

#include <cwchar>

namespace qvrdevio {

// The key, its separator, then the value up to ";".
bool DeviceIdValue(const std::wstring& deviceId, const wchar_t* key, std::wstring& value)
{
    const std::size_t at = deviceId.find(key);
    if (deviceId.empty() || at == std::wstring::npos)
        return false;
    const std::size_t start = at + std::wcslen(key) + 1;
    if (start > deviceId.size())
        return false;
    const std::size_t end = deviceId.find(L';', start);
    if (end == std::wstring::npos || end == start)
        return false;
    value = deviceId.substr(start, end - start);
    return true;
}

} // namespace qvrdevio
