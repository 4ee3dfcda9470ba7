// A group of properties: sorted keys ("<prefix>.properties.<name>", lower case) and their values.
#pragma once

#include "OEMFramework/IProperty.h"

#include <map>
#include <string>

class COEMProperty : public IProperty {
public:
    COEMProperty() = default;
    explicit COEMProperty(std::wstring prefix) : m_strPrefix(std::move(prefix)) {}

    long GetValue(std::wstring key, std::wstring& value) override;
    // Loads the children of a properties element given as XML text; returns 0.
    long Load(const std::wstring& xml);

    std::wstring m_strPrefix;
    std::map<std::wstring, std::wstring> m_mapValues;
};
