// IEEE 1284 device ID values.
#include "device/DeviceId.h"

#include <string_view>

#include "common/DeviceIdText.h"

namespace VeltorFramework::Common {

// The common reader's value of the key's field, then blanks, tabs and quotes trimmed.
SWString getDeviceIdValue(const SWString& id, const wchar_t* key)
{
    SWString out;
    std::wstring value;
    if (!key || !key[0] || !DeviceIdText::Value(id.view(), {std::wstring_view(key)}, value))
        return out;
    out.assign(value.data(), value.size());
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
