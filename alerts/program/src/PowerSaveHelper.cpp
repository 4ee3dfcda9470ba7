#include "alertcore/PowerSaveHelper.h"

#include <OEMFramework/COEMManager.h>

#include "common/Singleton.h"
#include "common/StringUtil.h"
#include "plat/registry.h"
#include "plat/text.h"

namespace Alert {

namespace {

constexpr std::size_t kCommunityBytes = 260;
constexpr int kEmptyText = 122;

std::mutex g_communityLock;
std::wstring g_communityKey;
std::wstring g_communityValue;

} // namespace

// The OEM key path and product code (read again while either is empty), then the user's value.
std::wstring ReadSnmpCommunityName()
{
    std::wstring key;
    std::wstring value;
    {
        std::lock_guard<std::mutex> hold(g_communityLock);
        if (g_communityKey.empty() || g_communityValue.empty()) {
            COEMManager oem;
            oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.snmpcommunityname",
                                 g_communityKey);
            oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", g_communityValue);
        }
        key = g_communityKey;
        value = g_communityValue;
    }
    plat::RegKey reg;
    if (key.empty() || value.empty() || reg.open(HKEY_CURRENT_USER, key, KEY_READ) != ERROR_SUCCESS)
        return {};
    std::optional<std::wstring> text = reg.getString(value);
    if (!text || (text->size() + 1) * 2 > kCommunityBytes)
        return {};
    return *text;
}

// The helper over the program folder's library.
PowerSaveHelper* PowerSaveHelper::Instance()
{
    return Singleton<PowerSaveHelper>::Instance();
}

// Loads the library from the program folder (or the lib folder beside it) and binds its entries.
PowerSaveHelper::PowerSaveHelper(const std::wstring& library)
{
    std::filesystem::path file = plat::locateLibrary(library);
    if (file.empty() || !library_.load(file))
        return;
    usbQuery_ = library_.function<UsbEntry>("isMicroPowerSaveMode_USB");
    usbWake_ = library_.function<UsbEntry>("WakeUpAndWait_USB");
    networkQuery_ = library_.function<NetworkEntry>("isMicroPowerSaveMode_Network");
}

// The library's network answer with the stored community, else "public".
bool PowerSaveHelper::IsNetworkDeviceSleeping(const std::wstring& address)
{
    std::wstring community = GetCommunityName();
    if (community.empty())
        community = L"public";
    if (!Available())
        return false;
    return networkQuery_(plat::toCodePage(address).c_str(), plat::toCodePage(community).c_str()) == 1;
}

// Asks the USB query with the upper-cased port and wakes the device when it answers 1.
int PowerSaveHelper::WakeIfSleeping(const std::wstring& modelCode, const std::wstring& portName)
{
    if (!Available())
        return -1;
    if (modelCode.empty() || portName.empty())
        return kEmptyText;
    std::wstring port = portName;
    StringUtil::ToUpper(port);
    std::string code = plat::toCodePage(modelCode);
    std::string name = plat::toCodePage(port);
    int asleep = usbQuery_(code.c_str(), name.c_str());
    if (asleep != 1)
        return asleep;
    return usbWake_(code.c_str(), name.c_str());
}

// The community every SNMP session uses.
std::wstring PowerSaveHelper::GetCommunityName()
{
    return ReadSnmpCommunityName();
}

} // namespace Alert
