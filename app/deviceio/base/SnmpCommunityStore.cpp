#include "deviceio/SnmpCommunityStore.h"

#include <OEMFramework/COEMManager.h>

#include <mutex>
#include <optional>
#include <vector>

#include "plat/registry.h"

namespace {

std::mutex g_lock;
std::wstring g_keyPath;
std::wstring g_valueName;

} // namespace

// The key path and value name read from the installed description until both are known, then the
// user's value.
std::wstring StoredSnmpCommunity()
{
    std::wstring keyPath, valueName;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_keyPath.empty() || g_valueName.empty()) {
            COEMManager oem;
            oem.Initialize();
            if (g_keyPath.empty())
                oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.snmpcommunityname",
                                     g_keyPath);
            if (g_valueName.empty())
                oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", g_valueName);
            oem.UnInitialize();
        }
        keyPath = g_keyPath;
        valueName = g_valueName;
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
    std::optional<std::wstring> text = key.getString(valueName);
    if (!text || (text->size() + 1) * 2 > 260)
        return std::wstring();
    return *text;
}
