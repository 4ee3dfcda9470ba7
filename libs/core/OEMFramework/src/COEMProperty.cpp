// Property groups.
#include "OEMFramework/COEMProperty.h"

#include "OEMFramework/OEMText.h"
#include "plat/types.h"

// Finds a non-empty value under the lower-cased key.
long COEMProperty::GetValue(std::wstring key, std::wstring& value)
{
    value.clear();
    auto it = m_mapValues.find(oemtext::lower(key));
    if (it == m_mapValues.end() || it->second.empty())
        return E_FAIL;
    value = it->second;
    return S_OK;
}

// Stores each child's value under prefix + ".properties." + its name; later duplicates win.
long COEMProperty::Load(const std::wstring& xml)
{
    const std::wstring base = (m_strPrefix.empty() ? std::wstring(L"oem") : m_strPrefix) + L".properties.";
    oemtext::forEachChildElement(xml, L"properties", [&](QVR::XMLParser::CXMLNode& parent) {
        m_mapValues[oemtext::lower(base + oemtext::childAttribute(parent, L"name"))] =
            oemtext::childAttribute(parent, L"value");
    });
    return 0;
}
