#include "uimanager/OemDescription.h"

#include <optional>
#include <vector>

#include "plat/registry.h"

// The property of the OEM category.
long OemDescription::GetProperty(const std::wstring& key, std::wstring& value)
{
    std::lock_guard<std::mutex> l(lock_);
    Load();
    return oem_.getPropertyValue(enAgentCategoryOEM, key, value);
}

// The property of the manufacturer category.
long OemDescription::GetManufacturerProperty(const std::wstring& fullKey, std::wstring& value)
{
    std::lock_guard<std::mutex> l(lock_);
    Load();
    return oem_.getPropertyValue(enAgentCategoryManufacturer, fullKey, value);
}

// The full model name, with the manufacturer selected first.
long OemDescription::GetFullModelName(const std::wstring& modelName, std::wstring& fullName,
                                      const std::wstring& manufacturer)
{
    std::lock_guard<std::mutex> l(lock_);
    Load();
    oem_.setManufacturer(manufacturer);
    return oem_.GetFullModelName(modelName, fullName);
}

// Whether the description lists the manufacturer.
long OemDescription::IsSupportedManufacturer(const std::wstring& name, std::wstring& listed)
{
    std::lock_guard<std::mutex> l(lock_);
    Load();
    return oem_.IsSupportedManufacturer(name, listed);
}

// The OEM manager's model code.
long OemDescription::GetModelCode(const std::wstring& modelName, std::wstring& code)
{
    std::lock_guard<std::mutex> l(lock_);
    Load();
    return oem_.GetModelCode(modelName, code);
}

// The key path and value name read once from the installed description, then the user's value.
std::wstring OemDescription::GetSnmpCommunity()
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

// Forgets the loaded description and loads it again.
void OemDescription::Reload()
{
    std::lock_guard<std::mutex> l(lock_);
    loaded_ = false;
    Load();
}

// The file's description, kept until the next Reload or an empty file.
void OemDescription::UseFile(const std::wstring& file)
{
    std::lock_guard<std::mutex> l(lock_);
    struct FileOem : COEMManager {
        using COEMManager::InitializeFrom;
    };
    loaded_ = !file.empty();
    if (loaded_) {
        FileOem oem;
        oem.InitializeFrom(file);
        oem_ = oem;
    }
}

// Initialises the OEM manager on first use.
void OemDescription::Load()
{
    if (!loaded_) {
        oem_.Initialize();
        loaded_ = true;
    }
}
