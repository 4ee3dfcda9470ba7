// The OEM manager: loading, lookups and model names.
#include "OEMFramework/COEMManager.h"

#include "OEMFramework/OEMText.h"
#include "XMLParser/CXMLSimulator.h"
#include "plat/folders.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <filesystem>
#include <system_error>

namespace {
// An address inside this library, to find the folder it was loaded from.
void moduleAnchor() {}
} // namespace

// An empty, unloaded manager with no manufacturer selected.
COEMManager::COEMManager() : m_strConfigPath(L"oem_config.xml"), m_bLoaded(false) {}

// A copy owning its own description.
COEMManager::COEMManager(const COEMManager& other)
    : m_oInfo(other.m_oInfo), m_strConfigPath(other.m_strConfigPath), m_bLoaded(other.m_bLoaded),
      m_strManufacturer(other.m_strManufacturer)
{
    if (m_oInfo.m_pOwner)
        m_oInfo.Attach(this);
}

// Replaces this manager's description by a copy of the other's.
COEMManager& COEMManager::operator=(const COEMManager& other)
{
    if (this != &other) {
        m_oInfo = other.m_oInfo;
        m_strConfigPath = other.m_strConfigPath;
        m_bLoaded = other.m_bLoaded;
        m_strManufacturer = other.m_strManufacturer;
        if (m_oInfo.m_pOwner)
            m_oInfo.Attach(this);
    }
    return *this;
}

// Destroys the description.
COEMManager::~COEMManager() = default;

// Loads oem_config.xml from the folder of this library.
long COEMManager::Initialize()
{
    std::filesystem::path dir = plat::moduleDir(reinterpret_cast<const void*>(&moduleAnchor));
    return InitializeFrom(plat::fromUtf8((dir / "oem_config.xml").string()));
}

// Attaches the description, marks the manager loaded and loads the given file.
long COEMManager::InitializeFrom(const std::wstring& configPath)
{
    m_oInfo.Attach(this);
    m_strConfigPath = configPath;
    m_bLoaded = true;
    return LoadFromXml();
}

// Reads the file (never writing it back) and loads the description from its root element.
long COEMManager::LoadFromXml()
{
    std::error_code ec;
    std::filesystem::path file(plat::toUtf8(m_strConfigPath));
    if (!std::filesystem::is_regular_file(file, ec)) {
        plat::trace(L"COEMManager: configuration file not found: " + m_strConfigPath);
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    QVR::XMLParser::CXMLSimulator sim(m_strConfigPath, L"oem", 1, 1, 1);
    sim.SetSaveFlag(0);
    QVR::XMLParser::CXMLNode root = sim.GetObj(std::wstring(L" "));
    if (!root.isExist()) {
        plat::trace(L"COEMManager: configuration file has no oem root: " + m_strConfigPath);
        return E_FAIL;
    }
    return m_oInfo.LoadFromXml(root.m_strXML);
}

// Does nothing observable.
long COEMManager::UnLoadFromXml()
{
    return 0;
}

// Detaches the description and clears the loaded flag; the values stay until destruction.
long COEMManager::UnInitialize()
{
    m_oInfo.Detach();
    m_bLoaded = false;
    return 0;
}

// Leaves the output as it is.
long COEMManager::ResolveMacro(std::wstring, std::wstring&)
{
    return 0;
}

// Loads on first use, then looks the key up with macro resolution.
long COEMManager::getPropertyValue(enAgentCategory category, std::wstring key, std::wstring& value)
{
    if (!m_bLoaded) {
        long hr = Initialize();
        if (hr < 0)
            return hr;
    }
    return m_oInfo.GetValue(category, std::move(key), value, true);
}

// The model name without its manufacturer name and postfix.
long COEMManager::GetModelCode(std::wstring modelName, std::wstring& code)
{
    return m_oInfo.ModelCode(modelName, code);
}

// Selects the manufacturer for full model names.
void COEMManager::setManufacturer(std::wstring name)
{
    m_strManufacturer = std::move(name);
}

// The selected manufacturer.
std::wstring COEMManager::getManufacturer()
{
    return m_strManufacturer;
}

// Appends the manufacturer names in file order.
long COEMManager::GetManufacturerList(std::vector<std::wstring>& names)
{
    const auto& list = m_oInfo.m_oManufacturers.m_vecNames;
    names.insert(names.end(), list.begin(), list.end());
    return 0;
}

// The model name with the selected manufacturer's prefix and postfix where it lacks them; an empty
// model name stands for the manufacturer's default name.
long COEMManager::GetFullModelName(std::wstring modelName, std::wstring& fullName)
{
    const std::wstring m = oemtext::lower(getManufacturer());
    std::wstring p, q;
    getPropertyValue(enAgentCategoryManufacturer, m + L".properties.model_prefix", p);
    long hr = getPropertyValue(enAgentCategoryManufacturer, m + L".properties.model_postfix", q);
    if (modelName.empty())
        getPropertyValue(enAgentCategoryManufacturer, m + L".properties.default_name", modelName);
    const std::wstring s = oemtext::lower(modelName);
    std::wstring r = modelName;
    if (!p.empty() && !oemtext::contains(s, oemtext::lower(p)))
        r = p + L" " + modelName;
    if (!q.empty() && !oemtext::contains(s, oemtext::lower(q)))
        r += L" " + q;
    fullName = r;
    return hr;
}

// The listed manufacturer whose name the text contains (any case), as the file writes it.
long COEMManager::IsSupportedManufacturer(std::wstring text, std::wstring& name)
{
    if (text.empty())
        return E_FAIL;
    const std::wstring t = oemtext::lower(text);
    for (const std::wstring& n : m_oInfo.m_oManufacturers.m_vecNames) {
        if (oemtext::contains(t, oemtext::lower(n))) {
            name = n;
            return 0;
        }
    }
    return E_FAIL;
}

// Does nothing.
long COEMManager::RegisterAgents(std::wstring&, IXMLData*, IProperty*)
{
    return 0;
}

// Does nothing.
long COEMManager::LoadAgentCollection()
{
    return 0;
}

// Does nothing.
long COEMManager::LoadManufacturerCollection()
{
    return 0;
}
