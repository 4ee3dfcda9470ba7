// IEEE 1284 device ID values.
#include "device/DeviceId.h"

#include <string_view>

namespace VeltorFramework::Common {

SWString getDeviceIdValue(const SWString& id, const wchar_t* key)
{
    SWString out;
    if (!key || !key[0])
        return out;
    std::wstring_view text = id.view(), k(key);
    // The key counts only as a whole key: at the start of a pair and followed by its ':', so "MODE" is
    // not found inside "MODEL:" or "XMODE:".
    auto startsPair = [&](std::size_t at) {
        std::size_t i = at;
        while (i > 0 && (text[i - 1] == L' ' || text[i - 1] == L'\t'))
            --i;
        return i == 0 || text[i - 1] == L';';
    };
    std::size_t at = text.find(k);
    while (at != std::wstring_view::npos &&
           !(startsPair(at) && at + k.size() < text.size() && text[at + k.size()] == L':'))
        at = text.find(k, at + 1);
    if (at == std::wstring_view::npos)
        return out;
    std::size_t from = at + k.size() + 1;
    if (from > text.size())
        return out;
    std::size_t end = text.find(L';', at + k.size());
    if (end == std::wstring_view::npos)
        end = text.size();
    if (end < from)
        return out;
    out.assign(text.data() + from, end - from);
    out.trim();
    return out;
}

bool listContains(const SWString& list, const wchar_t* token)
{
    if (list.empty() || !token || !token[0])
        return false;
    std::wstring_view text = list.view(), t(token);
    std::size_t from = 0;
    for (;;) {
        std::size_t comma = text.find(L',', from);
        std::wstring_view element = text.substr(from, comma == std::wstring_view::npos ? std::wstring_view::npos : comma - from);
        if (element.size() == t.size() && SWString::compareN(element.data(), t.data(), t.size()) == 0)
            return true;
        if (comma == std::wstring_view::npos)
            return false;
        from = comma + 1;
    }
}

bool isFax2(const SWString& deviceId)
{
    return listContains(getDeviceIdValue(deviceId, L"MODE"), L"FAX2");
}

bool isFax3(const SWString& deviceId)
{
    return listContains(getDeviceIdValue(deviceId, L"MODE"), L"FAX3");
}

} // namespace VeltorFramework::Common
