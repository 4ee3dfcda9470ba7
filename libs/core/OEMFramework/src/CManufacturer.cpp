// One manufacturer's values.
#include "OEMFramework/CManufacturer.h"

#include "OEMFramework/OEMText.h"
#include "XMLParser/CXMLSimulator.h"
#include "plat/types.h"

// Loads the manufacturer's properties, strings and paths, each keyed below its name.
CManufacturer::CManufacturer(std::wstring name, const std::wstring& xml)
    : m_oProperty(name), m_oString(name), m_oPaths(name), m_strName(std::move(name))
{
    QVR::XMLParser::CXMLSimulator sim(xml, L"manufacturer", 0, 1, 1);
    QVR::XMLParser::CXMLNode props = sim.GetObj(std::wstring(L"properties"));
    if (props.isExist())
        m_oProperty.Load(props.m_strXML);
    QVR::XMLParser::CXMLNode strings = sim.GetObj(std::wstring(L"strings"));
    if (strings.isExist())
        m_oString.Load(strings.m_strXML);
    QVR::XMLParser::CXMLNode paths = sim.GetObj(std::wstring(L"paths"));
    if (paths.isExist())
        m_oPaths.Load(paths.m_strXML);
}

// Looks a key of the form "<name>.properties|strings|paths...." up in the matching group.
long CManufacturer::GetValue(std::wstring key, std::wstring& value)
{
    value.clear();
    key = oemtext::lower(key);
    const std::wstring name = oemtext::lower(m_strName);
    if (oemtext::startsWith(key, name + L".properties."))
        return m_oProperty.GetValue(key, value);
    if (oemtext::startsWith(key, name + L".strings."))
        return m_oString.GetValue(key, value);
    if (oemtext::startsWith(key, name + L".paths."))
        return m_oPaths.GetValue(key, value);
    return E_FAIL;
}
