// The UI manager's answers from the OEM description: properties, manufacturers and model names, and
// the SNMP community stored for the product.
#include "UIManager.h"

#include <optional>
#include <vector>

#include "commands/MacroParams.h"
#include "plat/registry.h"

// The full model name, with the manufacturer selected first.
long UIManager::GetFullModelName(const std::wstring& modelName, std::wstring& fullName,
                                 const std::wstring& manufacturer)
{
    std::lock_guard<std::mutex> l(oemLock_);
    LoadOem();
    m_oem.setManufacturer(manufacturer);
    return m_oem.GetFullModelName(modelName, fullName);
}

// The SNMP community text.
std::wstring UIManager::GetSnmpCommunityName()
{
    return GetSnmpCommunity();
}

// Loads the OEM description once; the caller holds the OEM lock.
void UIManager::LoadOem()
{
    if (!oemLoaded_) {
        m_oem.Initialize();
        oemLoaded_ = true;
    }
}

// An OEM property of the installation with its macros expanded; the expansion runs without the OEM
// lock, as the model-name macro asks the OEM manager again.
long UIManager::GetOemProperty(const std::wstring& key, std::wstring& value)
{
    long hr = 0;
    {
        std::lock_guard<std::mutex> l(oemLock_);
        LoadOem();
        hr = m_oem.getPropertyValue(enAgentCategoryOEM, key, value);
    }
    value = MacroParams().Expand(value);
    return hr;
}

// Loads the OEM description from the file in place of the installed one; empty goes back to it.
void UIManager::UseOemDescription(const std::wstring& file)
{
    std::lock_guard<std::mutex> l(oemLock_);
    struct FileOem : COEMManager {
        using COEMManager::InitializeFrom;
    };
    oemLoaded_ = !file.empty();
    if (oemLoaded_) {
        FileOem oem;
        oem.InitializeFrom(file);
        m_oem = oem;
    }
}

// A property of the selected device's manufacturer; the key is prefixed with it unless complete.
long UIManager::GetManufacturerProperty(const std::wstring& key, std::wstring& value, bool keyIsComplete)
{
    std::wstring full = key;
    if (!keyIsComplete) {
        DeviceData d;
        GetSelectedDevice(&d);
        full = d.manufacturer + L"." + key;
    }
    std::lock_guard<std::mutex> l(oemLock_);
    LoadOem();
    return m_oem.getPropertyValue(enAgentCategoryManufacturer, full, value);
}

// Whether the OEM description lists the manufacturer.
long UIManager::IsSupportedManufacturer(const std::wstring& name, std::wstring& listed)
{
    std::lock_guard<std::mutex> l(oemLock_);
    LoadOem();
    return m_oem.IsSupportedManufacturer(name, listed);
}

// The OEM manager's model code, loading its description on first use.
long UIManager::GetModelCode(const std::wstring& modelName, std::wstring& code)
{
    std::lock_guard<std::mutex> l(oemLock_);
    LoadOem();
    return m_oem.GetModelCode(modelName, code);
}

// The SNMP read community: the product code's value under the OEM's SNMP key of the current user.
std::wstring UIManager::GetSnmpCommunity()
{
    std::wstring keyPath, valueName;
    {
        std::lock_guard<std::mutex> l(communityLock_);
        if (communityKey_.empty() || communityValue_.empty()) {
            COEMManager oem;
            oem.Initialize();
            if (communityKey_.empty())
                oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.snmpcommunityname",
                                     communityKey_);
            if (communityValue_.empty())
                oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", communityValue_);
            oem.UnInitialize();
        }
        keyPath = communityKey_;
        valueName = communityValue_;
    }
    if (keyPath.empty())
        return std::wstring();
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, keyPath, KEY_READ) != ERROR_SUCCESS)
        return std::wstring();
    DWORD type = REG_NONE;
    std::optional<std::vector<BYTE>> raw = key.getBinary(valueName, &type);
    if (!raw || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::wstring();
    // At most 260 bytes of UTF-16 text with its terminator.
    std::optional<std::wstring> text = key.getString(valueName);
    if (!text || (text->size() + 1) * 2 > 260)
        return std::wstring();
    return *text;
}
