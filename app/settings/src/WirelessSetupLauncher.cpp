#include "settings/WirelessSetupLauncher.h"

#include "UIManager.h"
#include "localization/ILocalize.h"
#include "localization/LocalizeText.h"
#include "plat/library.h"
#include "plat/path.h"
#include "plat/registry.h"
#include "plat/text.h"

#include <QDesktopServices>
#include <QUrl>

#include <filesystem>
#include <mutex>

namespace {

constexpr unsigned kExclamationOk = 0x30;

std::mutex g_hookLock;
WirelessSetupLauncher::OpenHook g_openHook;

// A string value of the key into `field`; a missing or unreadable value leaves it.
void readString(HKEY key, const wchar_t* name, std::wstring& field)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (plat::regQueryValue(key, name, &type, data) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return;
    std::wstring value(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0')
        value.pop_back();
    field = value;
}

} // namespace

// Keeps its own copy of the device record.
WirelessSetupLauncher::WirelessSetupLauncher(DeviceData device) : m_device(std::move(device)) {}

// Replaces the browser for tests.
void WirelessSetupLauncher::SetOpenUrlTestHook(OpenHook hook)
{
    std::lock_guard<std::mutex> l(g_hookLock);
    g_openHook = std::move(hook);
}

// Hands the address to the desktop's browser; a failure is explained to the user.
bool WirelessSetupLauncher::OpenUrl(const std::wstring& address)
{
    OpenHook hook;
    {
        std::lock_guard<std::mutex> l(g_hookLock);
        hook = g_openHook;
    }
    const bool opened =
        hook ? hook(address)
             : QDesktopServices::openUrl(QUrl(QString::fromStdWString(address), QUrl::StrictMode));
    if (opened)
        return true;
    std::wstring first = L"Unable to launch application";
    std::wstring second = L"Please install the application properly.";
    LocalizeText(first);
    LocalizeText(second);
    UIManager::Instance()->ShowMessageBox(first + L"." + L"        \n" + second, kExclamationOk, nullptr);
    return false;
}

// The five values of the key named by the OEM property, from the machine-wide store only: the
// library it names is run, so no per-user key may name it.
bool WirelessSetupLauncher::ReadLaunchParameters()
{
    std::wstring path;
    UIManager::Instance()->GetOemProperty(L"oem.paths.registry.properties.wsp", path);
    if (path.empty())
        return false;
    HKEY key = nullptr;
    if (plat::regOpenKey(HKEY_LOCAL_MACHINE, path, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    readString(key, L"DLL", m_library);
    readString(key, L"Param_dir", m_dir);
    readString(key, L"Param_Lang", m_lang);
    readString(key, L"Param_MDL", m_model);
    readString(key, L"Param_MFG", m_manufacturer);
    plat::regCloseKey(key);
    return true;
}

// Loads the library for one start call; StartEx is preferred over Start.
bool WirelessSetupLauncher::Launch()
{
    const std::filesystem::path library = plat::toPath(m_library);
    if (m_library.empty() || !library.is_absolute())
        return false;
    plat::SharedLibrary lib;
    if (!lib.load(library))
        return false;
    int result = -1;
    if (auto startEx = lib.function<StartEx>("WSP_StartEx")) {
        const std::wstring text = plat::fromCodePage(m_device.devicetext);
        result = startEx(m_dir.c_str(), m_manufacturer.c_str(), m_model.c_str(), m_device.printername.c_str(),
                         m_device.portname.c_str(), text.c_str(), nullptr, nullptr, nullptr);
    } else if (auto start = lib.function<Start>("WSP_Start")) {
        result = start(m_dir.c_str(), m_manufacturer.c_str(), m_model.c_str(), m_lang.c_str(), nullptr,
                       nullptr, nullptr, nullptr);
    } else {
        return false;
    }
    return result == 0 || result == kCancelled;
}
