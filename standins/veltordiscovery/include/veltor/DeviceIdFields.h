// Fields of an IEEE 1284 identifier ("MFG:...;MDL:...;").
#pragma once

#include <string>

namespace VeltorFramework::DiscoverySDK {

// The value of the first of the keys present (exact case), up to its ";"; empty when none is.
std::wstring deviceIdField(const std::wstring& id, const std::wstring& key, const std::wstring& longKey);

} // namespace VeltorFramework::DiscoverySDK
