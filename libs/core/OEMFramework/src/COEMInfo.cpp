// The OEM description and its lookup.
#include "OEMFramework/COEMInfo.h"

#include "OEMFramework/OEMText.h"
#include "XMLParser/CXMLSimulator.h"
#include "plat/types.h"

namespace {
const std::wstring kModelCodeToken = L"^[MODEL_CODE]^";
}

// An empty, detached description.
COEMInfo::COEMInfo() = default;

// Copies every group; the copy owns its own manufacturer entries.
COEMInfo::COEMInfo(const COEMInfo& other) = default;

// Copies every group; the copy owns its own manufacturer entries.
COEMInfo& COEMInfo::operator=(const COEMInfo& other) = default;

// Stores the owning manager.
long COEMInfo::Attach(COEMManager* owner)
{
    m_pOwner = owner;
    m_oManufacturers.Attach(owner);
    return 0;
}

// Forgets the owning manager.
long COEMInfo::Detach()
{
    m_pOwner = nullptr;
    m_oManufacturers.Detach();
    return 0;
}

// Loads each group element present below the oem root, then hands the aliases to the resolver.
long COEMInfo::LoadFromXml(const std::wstring& xml)
{
    QVR::XMLParser::CXMLSimulator sim(xml, L"oem", 0, 1, 1);
    auto group = [&](const wchar_t* name, auto load) {
        QVR::XMLParser::CXMLNode n = sim.GetObj(std::wstring(name));
        if (n.isExist())
            load(n.m_strXML);
    };
    group(L"aliases", [&](const std::wstring& x) { m_oAlias.Load(x); });
    group(L"properties", [&](const std::wstring& x) { m_oProperty.Load(x); });
    group(L"strings", [&](const std::wstring& x) { m_oString.Load(x); });
    group(L"paths", [&](const std::wstring& x) { m_oPaths.Load(x); });
    group(L"manufacturers", [&](const std::wstring& x) { m_oManufacturers.LoadFromXml(x); });
    m_oResolver.m_oAliases = m_oAlias;
    return 0;
}

// Looks a key up: the group is chosen by the key's leading part; with `resolve` the value's macros
// (and a model-code token) are resolved and the result is 0.
long COEMInfo::GetValue(enAgentCategory category, std::wstring key, std::wstring& value, bool resolve)
{
    key = oemtext::lower(key);
    if (category == enAgentCategoryManufacturer)
        key = L"oem.manufacturers." + key;
    long hr;
    if (oemtext::startsWith(key, L"oem.properties."))
        hr = m_oProperty.GetValue(key, value);
    else if (oemtext::startsWith(key, L"oem.strings."))
        hr = m_oString.GetValue(key, value);
    else if (oemtext::startsWith(key, L"oem.paths."))
        hr = m_oPaths.GetValue(key, value);
    else {
        if (category == enAgentCategoryAny && !oemtext::startsWith(key, L"oem.manufacturers."))
            key = L"oem.manufacturers." + key;
        hr = m_oManufacturers.GetValue(key, value);
    }
    if (!resolve)
        return hr;
    value = m_oResolver.Resolve(value, [this](const std::wstring& path, std::wstring& text) {
        return GetValue(enAgentCategoryAny, path, text, false);
    });
    if (oemtext::contains(value, kModelCodeToken)) {
        std::wstring code;
        if (ModelCode(value, code) >= 0)
            value = code;
    }
    return S_OK;
}

// The model name without its manufacturer name and model postfix.
long COEMInfo::ModelCode(const std::wstring& s, std::wstring& code)
{
    code = s;
    if (s.empty())
        return E_FAIL;
    auto postfixOf = [this](const std::wstring& name) {
        std::wstring p;
        GetValue(enAgentCategoryManufacturer, name + L".properties.model_postfix", p, false);
        return p;
    };
    for (const std::wstring& n : m_oManufacturers.m_vecNames) {
        if (!oemtext::contains(s, n) && !oemtext::contains(s, oemtext::lower(n)) &&
            !oemtext::contains(s, oemtext::upper(n)))
            continue;
        code.erase(0, std::min(n.size(), code.size()));
        std::wstring postfix = postfixOf(n);
        if (!postfix.empty()) {
            std::size_t at = code.find(postfix);
            if (at != std::wstring::npos)
                code.erase(at);
        }
        code = oemtext::trimBlanks(code);
        return S_OK;
    }
    for (const std::wstring& n : m_oManufacturers.m_vecNames) {
        std::wstring postfix = postfixOf(n);
        if (postfix.empty())
            continue;
        std::size_t at = s.find(postfix);
        if (at == std::wstring::npos)
            continue;
        code = oemtext::trimBlanks(s.substr(0, at));
        return S_OK;
    }
    code = s;
    return E_FAIL;
}
