#include "uimanager/OemDescription.h"

#include <optional>
#include <vector>

#include "deviceio/SnmpCommunityStore.h"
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

// The community the user stored for the suite.
std::wstring OemDescription::GetSnmpCommunity()
{
    return StoredSnmpCommunity();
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
