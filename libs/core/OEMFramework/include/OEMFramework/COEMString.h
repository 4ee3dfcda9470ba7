// The texts: single texts and text groups under "<prefix>.strings.".
#pragma once

#include "OEMFramework/IProperty.h"

#include <map>
#include <string>

class COEMString : public IProperty {
public:
    COEMString() = default;
    explicit COEMString(std::wstring prefix) : m_strPrefix(std::move(prefix)) {}

    long GetValue(std::wstring key, std::wstring& value) override;
    // Loads the children of a strings element given as XML text; returns 0.
    long Load(const std::wstring& xml);

    std::wstring m_strPrefix;
    std::map<std::wstring, std::wstring> m_mapValues;
};
