// Aliases.
#include "OEMFramework/COEMAlias.h"

#include "OEMFramework/OEMText.h"
#include "plat/types.h"

// Finds a non-empty value under exactly the given key.
long COEMAlias::GetValue(std::wstring key, std::wstring& value)
{
    value.clear();
    auto it = m_mapValues.find(key);
    if (it == m_mapValues.end() || it->second.empty())
        return E_FAIL;
    value = it->second;
    return S_OK;
}

// Stores each child's value under prefix + ".aliases." + its name, case kept.
long COEMAlias::Load(const std::wstring& xml)
{
    const std::wstring base = m_strPrefix + L".aliases.";
    oemtext::forEachChildElement(xml, L"aliases", [&](QVR::XMLParser::CXMLNode& parent) {
        m_mapValues[base + oemtext::childAttribute(parent, L"name")] =
            oemtext::childAttribute(parent, L"value");
    });
    return 0;
}
