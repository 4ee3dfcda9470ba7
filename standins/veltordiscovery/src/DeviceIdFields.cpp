#include "veltor/DeviceIdFields.h"

namespace VeltorFramework::DiscoverySDK {

namespace {

// The value after "key:" at the start of the text or after a ";".
bool fieldOf(const std::wstring& id, const std::wstring& key, std::wstring& value)
{
    const std::wstring tag = key + L":";
    for (std::size_t at = id.find(tag); at != std::wstring::npos; at = id.find(tag, at + 1)) {
        if (at != 0 && id[at - 1] != L';')
            continue;
        const std::size_t start = at + tag.size();
        const std::size_t end = id.find(L';', start);
        value = id.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        return true;
    }
    return false;
}

} // namespace

// The short key's value, else the long key's.
std::wstring deviceIdField(const std::wstring& id, const std::wstring& key, const std::wstring& longKey)
{
    std::wstring value;
    if (fieldOf(id, key, value) || fieldOf(id, longKey, value))
        return value;
    return {};
}

} // namespace VeltorFramework::DiscoverySDK
