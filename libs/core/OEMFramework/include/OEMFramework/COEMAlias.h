// Aliases: keys "<prefix>.aliases.<name>" kept in their case and matched exactly.
#pragma once

#include "OEMFramework/IProperty.h"

#include <map>
#include <string>

class COEMAlias : public IProperty {
public:
    COEMAlias() = default;
    explicit COEMAlias(std::wstring prefix) : m_strPrefix(std::move(prefix)) {}

    long GetValue(std::wstring key, std::wstring& value) override;
    // Loads the children of an aliases element given as XML text; returns 0.
    long Load(const std::wstring& xml);

    std::wstring m_strPrefix;
    std::map<std::wstring, std::wstring> m_mapValues;
};
