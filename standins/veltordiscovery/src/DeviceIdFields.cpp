#include "veltor/DeviceIdFields.h"

#include "common/DeviceIdText.h"

namespace VeltorFramework::DiscoverySDK {

// The common reader: the short key's value, else the long key's.
std::wstring deviceIdField(const std::wstring& id, const std::wstring& key, const std::wstring& longKey)
{
    return DeviceIdText::ValueOr(id, {key, longKey});
}

} // namespace VeltorFramework::DiscoverySDK
