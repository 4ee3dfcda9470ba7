#include "OrderSuppliesLC.h"
#include "SuppliesProgram.h"

#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/Singleton.h"
#include "common/SingletonLogger.h"
#include "deviceio/StatusMonitorDocSource.h"
#include "launch/ProgramLaunch.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "uimanager/IUIManager.h"

#include <cwchar>
#include <fstream>
#include <mutex>

namespace fs = std::filesystem;

namespace {

std::mutex g_openerLock;
fs::path g_opener;

// Copies "true" into the page's result.
void answerTrue(wchar_t* result)
{
    if (result != nullptr)
        std::wcscpy(result, L"true");
}

// Whether a name can stand as one key of a registry path.
bool keyName(const std::wstring& name)
{
    return !name.empty() && name.find_first_of(L"\\/") == std::wstring::npos;
}

// Whether a link is an http or https address.
bool webLink(const std::wstring& link)
{
    std::wstring lower = plat::toLowerAscii(link);
    return lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
}

} // namespace

// The instance, made once under its own lock.
OrderSuppliesLC* OrderSuppliesLC::Instance()
{
    return Singleton<OrderSuppliesLC>::Instance();
}

// Deletes the instance under the same lock.
void OrderSuppliesLC::DestroyInstance()
{
    Singleton<OrderSuppliesLC>::DestroyInstance();
}

// Writes no page.
int OrderSuppliesLC::initialize(const wchar_t*, wchar_t*)
{
    return 1;
}

// Keeps the UI manager and registers "OrderSupplies" with it.
int OrderSuppliesLC::initLogicClass(IUIManager* manager)
{
    m_uiManager = manager;
    return manager != nullptr ? manager->RegisterLogicClass(L"OrderSupplies", this) : 0;
}

// Unregisters and forgets the UI manager.
int OrderSuppliesLC::unInitLogicClass()
{
    if (m_uiManager != nullptr)
        m_uiManager->UnRegisterLogicClass(L"OrderSupplies");
    m_uiManager = nullptr;
    return 1;
}

// The page is shown as it is.
int OrderSuppliesLC::OnShow(const wchar_t*, wchar_t* result)
{
    if (result != nullptr)
        std::wcscpy(result, L"Show Done");
    return 1;
}

// Nothing to do.
int OrderSuppliesLC::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// "openorderurl" on "OrderSupplies" starts the ordering; any other event answers 0.
int OrderSuppliesLC::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                             wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"OrderSupplies::OnEvent");
    std::wstring control = plat::toLowerAscii(std::wstring(szControlId != nullptr ? szControlId : L""));
    std::wstring event = plat::toLowerAscii(std::wstring(szEvent != nullptr ? szEvent : L""));
    if (control != L"ordersupplies" || event != L"openorderurl")
        return 0;
    return openorderUrl(szData, result) ? 1 : 0;
}

// The tool, the device's page, the default page, or the page's program, by the OEM setting.
bool OrderSuppliesLC::openorderUrl(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"OrderSuppliesLC::openorderUrl");
    DeviceData device;
    std::wstring enable;
    if (m_uiManager != nullptr) {
        m_uiManager->GetSelectedDevice(&device);
        m_uiManager->GetOemProperty(L"oem.properties.qorder_enable", enable);
    }
    if (enable == L"Enable") {
        std::wstring tool;
        if (FindOrderTool(device.fullmodelname, tool)) {
            std::wstring port;
            if (device.isusb != 0) {
                port = device.portname;
                trace.Log(L"OrderSuppliesLC::openorderUrl : USB device: " + port);
            } else if (device.displayhostname != 0) {
                port = device.hostname;
                trace.Log(L"OrderSuppliesLC::openorderUrl : Network device : HostName: " + port);
            } else {
                port = device.ipaddress;
                trace.Log(L"OrderSuppliesLC::openorderUrl : Network device : IPAddress: " + port);
            }
            // The "#" part names no file: the program is the file tested.
            fs::path program = plat::toUtf8(tool.substr(0, tool.rfind(L'#')));
            if (!Start(program, {L"/m:\"" + device.fullmodelname + L"\"", L"/p:" + port},
                       program.parent_path()))
                return false;
            answerTrue(result);
            return true;
        }
        std::wstring link;
        if (device.status != 5 && m_uiManager != nullptr) {
            bool renewed = false;
            std::wstring sm = m_uiManager->GetDeviceData(device, L"sm", &renewed, true);
            QVR::DeviceIO::StatusMonitorDocSource source;
            if (!sm.empty() && source.SetFilePath(sm) == 1 && source.GetOemOrderUrl(link) == 1 &&
                OpenLink(link)) {
                answerTrue(result);
                return true;
            }
        }
        link.clear();
        m_uiManager->GetOemProperty(L"oem.paths.apppaths.properties.order_supply_default_link", link);
        if (!OpenLink(link))
            return false;
        answerTrue(result);
        return true;
    }
    // The configured function names no program: the configured supplies program is the one.
    std::wstring named = data != nullptr ? data : L"";
    if (named.empty() && m_uiManager != nullptr)
        m_uiManager->GetOemProperty(L"oem.paths.apppaths.properties.ordersupplies_exe_name", named);
    // Only the configured supplies program of the program folder, as on the home screen.
    fs::path program;
    if (!SuppliesProgram::Resolve(m_uiManager, named, program) || !SuppliesProgram::Start(program, device))
        return false;
    answerTrue(result);
    return true;
}

// The "Path" value under the manufacturer's and model's QORDER key, when it names a readable file.
bool OrderSuppliesLC::FindOrderTool(const std::wstring& fullModelName, std::wstring& path)
{
    if (fullModelName.empty() || m_uiManager == nullptr)
        return false;
    if (manufacturer_.empty()) {
        std::wstring listed;
        if (m_uiManager->IsSupportedManufacturer(fullModelName, listed) >= 0 && !listed.empty())
            manufacturer_ = listed;
        else
            m_uiManager->GetOemProperty(L"oem.properties.name", manufacturer_);
    }
    // A name holding a key separator would reach another key.
    if (!keyName(manufacturer_) || !keyName(fullModelName))
        return false;
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\" + manufacturer_ + L"\\" + fullModelName + L"\\QORDER",
                 KEY_READ) != ERROR_SUCCESS)
        return false;
    std::optional<std::wstring> value = key.getString(L"Path");
    if (!value || value->empty() || (value->size() + 1) * 2 > 1024)
        return false;
    path = *value;
    return IsReadableFile(path);
}

// Opens the file before the last "#" for reading.
bool OrderSuppliesLC::IsReadableFile(const std::wstring& path)
{
    std::wstring file = path.substr(0, path.rfind(L'#'));
    std::ifstream in(plat::toUtf8(file), std::ios::binary);
    return in.good();
}

// Sets the program that opens links.
void OrderSuppliesLC::SetLinkOpener(const fs::path& program)
{
    std::lock_guard<std::mutex> l(g_openerLock);
    g_opener = program;
}

// Starts the program with its arguments; false when it did not start.
bool OrderSuppliesLC::Start(const fs::path& program, const std::vector<std::wstring>& arguments,
                            const fs::path& folder)
{
    if (!ProgramLaunch::Start(program, arguments, folder)) {
        plat::trace(L"OrderSuppliesLC: could not start " + plat::fromUtf8(program.string()));
        return false;
    }
    return true;
}

// Opens a web address with the desktop's opener.
bool OrderSuppliesLC::OpenLink(const std::wstring& link)
{
    if (!webLink(link)) {
        plat::trace(L"OrderSuppliesLC: not a web address: " + link);
        return false;
    }
    fs::path opener;
    {
        std::lock_guard<std::mutex> l(g_openerLock);
        opener = g_opener.empty() ? fs::path("xdg-open") : g_opener;
    }
    return Start(opener, {link}, {});
}
