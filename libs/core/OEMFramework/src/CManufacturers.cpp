// The manufacturer list.
#include "OEMFramework/CManufacturers.h"

#include "OEMFramework/OEMText.h"
#include "plat/types.h"

namespace {
const std::wstring kPrefix = L"oem.manufacturers.";
const std::wstring kPrefixNoDot = L"oem.manufacturers";
} // namespace

// Copies every entry; the copy owns its own manufacturers.
CManufacturers::CManufacturers(const CManufacturers& other)
    : m_pOwner(other.m_pOwner), m_vecNames(other.m_vecNames)
{
    for (const auto& [k, m] : other.m_mapManufacturers)
        m_mapManufacturers[k] = std::make_unique<CManufacturer>(*m);
}

// Replaces every entry by a copy of the other's.
CManufacturers& CManufacturers::operator=(const CManufacturers& other)
{
    if (this != &other) {
        CManufacturers copy(other);
        m_mapManufacturers = std::move(copy.m_mapManufacturers);
        m_vecNames = std::move(copy.m_vecNames);
        m_pOwner = other.m_pOwner;
    }
    return *this;
}

// Finds the manufacturer named in the key and asks it for the rest of the key.
long CManufacturers::GetValue(std::wstring key, std::wstring& value)
{
    // an unknown manufacturer must not leave an earlier value in place
    value.clear();
    key = oemtext::lower(key);
    std::wstring rest = key;
    for (std::size_t p; (p = rest.find(kPrefix)) != std::wstring::npos;)
        rest.erase(p, kPrefix.size());
    std::size_t from = key.find(kPrefixNoDot) != std::wstring::npos ? kPrefixNoDot.size() : 0;
    std::size_t dot1 = key.find(L'.', from);
    std::size_t dot2 = dot1 == std::wstring::npos ? std::wstring::npos : key.find(L'.', dot1 + 1);
    if (dot2 == std::wstring::npos)
        return E_FAIL;
    std::wstring mkey = kPrefix + key.substr(dot1 + 1, dot2 - dot1 - 1);
    auto it = m_mapManufacturers.find(mkey);
    if (it == m_mapManufacturers.end())
        return S_OK;
    return it->second->GetValue(rest, value);
}

// Stores the owner.
long CManufacturers::Attach(COEMManager* owner)
{
    m_pOwner = owner;
    return 0;
}

// Forgets the owner.
long CManufacturers::Detach()
{
    m_pOwner = nullptr;
    return 0;
}

// Builds one manufacturer per manufacturer element, in file order; the name list is rebuilt.
long CManufacturers::LoadFromXml(const std::wstring& xml)
{
    m_vecNames.clear();
    oemtext::forEachChildElement(xml, L"manufacturers", [&](QVR::XMLParser::CXMLNode& parent) {
        if (parent.m_strName != L"manufacturer")
            return;
        std::wstring name = oemtext::childAttribute(parent, L"name");
        if (name.empty())
            return;
        m_vecNames.push_back(name);
        m_mapManufacturers[kPrefix + oemtext::lower(name)] =
            std::make_unique<CManufacturer>(name, parent.m_strXML);
    });
    return 0;
}
