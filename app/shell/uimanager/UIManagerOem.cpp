// The UI manager's answers from the OEM description: properties with their macros expanded,
// manufacturers and model names, and the SNMP community stored for the product.
#include "UIManager.h"

#include "commands/MacroParams.h"

// The full model name, with the manufacturer selected first.
long UIManager::GetFullModelName(const std::wstring& modelName, std::wstring& fullName,
                                 const std::wstring& manufacturer)
{
    return oem_.GetFullModelName(modelName, fullName, manufacturer);
}

// The SNMP community text.
std::wstring UIManager::GetSnmpCommunityName()
{
    return GetSnmpCommunity();
}

// An OEM property of the installation with its macros expanded; the expansion runs without the OEM
// lock, as the model-name macro asks the OEM manager again.
long UIManager::GetOemProperty(const std::wstring& key, std::wstring& value)
{
    long hr = oem_.GetProperty(key, value);
    value = MacroParams().Expand(value);
    return hr;
}

// Loads the OEM description from the file in place of the installed one; empty goes back to it.
void UIManager::UseOemDescription(const std::wstring& file)
{
    oem_.UseFile(file);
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
    return oem_.GetManufacturerProperty(full, value);
}

// Whether the OEM description lists the manufacturer.
long UIManager::IsSupportedManufacturer(const std::wstring& name, std::wstring& listed)
{
    return oem_.IsSupportedManufacturer(name, listed);
}

// The OEM manager's model code, loading its description on first use.
long UIManager::GetModelCode(const std::wstring& modelName, std::wstring& code)
{
    return oem_.GetModelCode(modelName, code);
}

// The SNMP read community stored for the product for this user.
std::wstring UIManager::GetSnmpCommunity()
{
    return oem_.GetSnmpCommunity();
}
