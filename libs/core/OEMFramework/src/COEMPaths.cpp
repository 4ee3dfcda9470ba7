// Path groups.
#include "OEMFramework/COEMPaths.h"

#include "OEMFramework/OEMText.h"
#include "XMLParser/CXMLSimulator.h"
#include "plat/types.h"

// Chooses the registry or apppaths group by the key and looks the key up there.
long COEMPaths::GetValue(std::wstring key, std::wstring& value)
{
    value.clear();
    key = oemtext::lower(key);
    std::wstring group;
    if (oemtext::contains(key, L".registry."))
        group = L"registry";
    else if (oemtext::contains(key, L".apppaths."))
        group = L"apppaths";
    else
        return E_FAIL;
    auto it = m_mapGroups.find(group);
    if (it == m_mapGroups.end())
        return E_FAIL;
    it->second.GetValue(key, value);
    return S_OK;
}

// Loads the properties of the registry and apppaths groups present below the paths element.
long COEMPaths::Load(const std::wstring& xml)
{
    QVR::XMLParser::CXMLSimulator sim(xml, L"paths", 0, 1, 1);
    for (const wchar_t* group : {L"registry", L"apppaths"}) {
        QVR::XMLParser::CXMLNode node = sim.GetObj(std::wstring(group) + L"/properties");
        if (!node.isExist())
            continue;
        COEMProperty p(m_strPrefix + L".paths." + group);
        auto it = m_mapGroups.find(group);
        if (it != m_mapGroups.end())
            p = it->second; // reloads go over the earlier values key by key
        p.m_strPrefix = m_strPrefix + L".paths." + group;
        p.Load(node.m_strXML);
        m_mapGroups[group] = std::move(p);
    }
    return 0;
}
