// Texts and text groups.
#include "OEMFramework/COEMString.h"

#include "OEMFramework/OEMText.h"
#include "plat/types.h"

// Finds a non-empty text under the lower-cased key.
long COEMString::GetValue(std::wstring key, std::wstring& value)
{
    value.clear();
    auto it = m_mapValues.find(oemtext::lower(key));
    if (it == m_mapValues.end() || it->second.empty())
        return E_FAIL;
    value = it->second;
    return S_OK;
}

// Stores single texts under prefix + ".strings." + name and group items under ... + group + "." + item.
long COEMString::Load(const std::wstring& xml)
{
    const std::wstring base = m_strPrefix + L".strings.";
    oemtext::forEachChildElement(xml, L"strings", [&](QVR::XMLParser::CXMLNode& parent) {
        std::wstring type = oemtext::childAttribute(parent, L"type");
        std::wstring name = oemtext::childAttribute(parent, L"name");
        if (type == L"single") {
            m_mapValues[oemtext::lower(base + name)] = oemtext::childAttribute(parent, L"value");
        } else if (type == L"group") {
            const std::wstring group = base + name + L".";
            oemtext::forEachChildElement(
                parent.m_strXML, parent.m_strName, [&](QVR::XMLParser::CXMLNode& item) {
                    m_mapValues[oemtext::lower(group + oemtext::childAttribute(item, L"name"))] =
                        oemtext::childAttribute(item, L"value");
                });
        }
    });
    return 0;
}
