// The path groups "registry" and "apppaths", each a property group.
#pragma once

#include "OEMFramework/COEMProperty.h"

#include <map>
#include <string>

class COEMPaths : public IProperty {
public:
    COEMPaths() = default;
    explicit COEMPaths(std::wstring prefix) : m_strPrefix(std::move(prefix)) {}

    long GetValue(std::wstring key, std::wstring& value) override;
    // Loads a paths element given as XML text; returns 0.
    long Load(const std::wstring& xml);

    std::wstring m_strPrefix;
    std::map<std::wstring, COEMProperty> m_mapGroups;
};
