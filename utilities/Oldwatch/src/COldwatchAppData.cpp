// The manager's data file, its autostart entry, the one-time move of the notification settings and
// the version of a program file.
#include <cwchar>

#include "COldwatchApp.h"
#include "Oldwatch.h"
#include "common/IniFile.h"
#include "plat/desktopentry.h"
#include "plat/fileversion.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace oldwatch {
namespace {

// The driver-name suffixes a model's drivers end in.
const wchar_t* const kDriverSuffixes[] = {
    L"Series",           L"Series PCL 6", L"Series PS", L"PCL",    L"PCL 6",         L"PS",
    L"PCL (Mono)",       L"PCL 6 (Mono)", L"PS (Mono)", L"(Mono)", L"Series (Mono)", L"Series PCL 6 (Mono)",
    L"Series PS (Mono)", L"Series XPS",
};

// The notification values in the order a value name is recognised.
const wchar_t* const kRecognised[] = {L"NotifyBalloonShow", L"NotifyWaitStatus", L"NotifyJobFinish",
                                      L"NotifyError",       L"LaunchJobMonitor", L"PanelType"};
// The values the migration resets, in the order it writes them, with their defaults.
const struct {
    const wchar_t* name;
    DWORD value;
} kDefaults[] = {{L"NotifyBalloonShow", 1}, {L"NotifyError", 1}, {L"NotifyJobFinish", 1},
                 {L"NotifyWaitStatus", 1},  {L"PanelType", 0},   {L"LaunchJobMonitor", 0}};

// Whether a value name contains one of the notification names; its index in kRecognised.
int recognised(const std::wstring& valueName)
{
    for (int i = 0; i < 6; ++i)
        if (valueName.find(kRecognised[i]) != std::wstring::npos)
            return i;
    return -1;
}

} // namespace

// The data file's values in their order, then the autostart entry.
BOOL COldwatchApp::ReadDataFile()
{
    const IniFile file(m_dataFilePath);
    if (!file.IsLoaded()) {
        ReportUnusable("data file", m_dataFilePath, "cannot be read or holds no section");
        return FALSE;
    }
    const auto lacks = [&](const char* key) {
        ReportUnusable("data file", m_dataFilePath, std::string("has no ") + key + " in its [Vendor] section");
        return FALSE;
    };
    m_vendorName = Cut(file.GetValueNoCase(L"Vendor", L"MFG"), 509);
    if (m_vendorName.empty())
        return lacks("MFG");
    m_ossin = m_vendorName == L"Ossin";
    const std::wstring path = Cut(file.GetValueNoCase(L"Vendor", L"Path"), 509);
    if (path.empty())
        return lacks("Path");
    m_productKey = path + L"\\" + m_vendorName;
    m_className = Cut(file.GetValueNoCase(L"Vendor", L"ClassName"), 254);
    if (m_className.empty())
        return lacks("ClassName");
    m_smMode = ProfileIntOr(file, L"Vendor", L"SmMode", 0);
    m_networkMonitors.clear();
    for (int i = 1; i <= 6; ++i) {
        const std::wstring monitor =
            Cut(file.GetValueNoCase(L"Network", L"Network" + std::to_wstring(i)), 254);
        if (!monitor.empty())
            m_networkMonitors.push_back(monitor);
    }
    m_driverSuffixes.assign(std::begin(kDriverSuffixes), std::end(kDriverSuffixes));
    const std::optional<std::wstring> driver = file.FindValueNoCase(L"Dravon", L"DriverName");
    m_familyDriverName = driver ? Cut(Cut(*driver, 511), 255) : std::wstring(kDefaultFamilyDriverName);
    SetRegMgrAutoRun();
    return TRUE;
}

// A desktop entry named by the class name in the machine's autostart folder.
void COldwatchApp::SetRegMgrAutoRun()
{
    const std::string name = plat::toUtf8(m_className);
    if (m_executable.empty() || !plat::isDesktopEntryName(name)) {
        plat::trace("Oldwatch: no autostart entry for " + name);
        return;
    }
    std::string why;
    if (!plat::writeDesktopEntry(plat::machineAutostartDir(), name,
                                 {{"Type", "Application"},
                                  {"Name", plat::desktopStringValue(name)},
                                  {"Exec", plat::desktopExecValue({m_executable.string(), "/autorun"})},
                                  {"NoDisplay", "true"}},
                                 &why))
        plat::trace("Oldwatch: " + why);
}

// Once: the model keys' notification values are reset where they exist, then the product key
// receives the two values that mark the move as done.
void COldwatchApp::MigrateNotifySettings()
{
    plat::RegKey product;
    if (product.open(HKEY_LOCAL_MACHINE, m_productKey, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return;
    for (const std::wstring& value : product.valueNames())
        if (value.find(L"NotifyBalloonShow") != std::wstring::npos)
            return;
    for (DWORD index = 0;; ++index) {
        std::wstring sub;
        const LONG e = plat::regEnumKey(product.handle(), index, sub);
        if (e == ERROR_NO_MORE_ITEMS || e == ERROR_INVALID_HANDLE)
            break;
        if (e != ERROR_SUCCESS)
            continue;
        plat::RegKey model;
        if (model.open(product.handle(), sub, KEY_ALL_ACCESS) != ERROR_SUCCESS)
            return;
        bool found[6] = {};
        for (const std::wstring& value : model.valueNames())
            if (const int i = recognised(value); i >= 0)
                found[i] = true;
        for (const auto& d : kDefaults) {
            const int i = recognised(d.name);
            if (found[i] && model.setDword(d.name, d.value) != ERROR_SUCCESS)
                plat::trace("Oldwatch: a notification value was not written");
        }
    }
    product.setDword(L"NotifyBalloonShow", 1);
    product.setDword(L"LaunchJobMonitor", 0);
}

// Into an existing key only.
BOOL COldwatchApp::WriteDWORD(const std::wstring& key, const std::wstring& name, DWORD value)
{
    plat::RegKey k;
    if (k.open(HKEY_LOCAL_MACHINE, key, KEY_WRITE) != ERROR_SUCCESS)
        return FALSE;
    return k.setDword(name, value) == ERROR_SUCCESS;
}

// The stamp our build puts in its programs stands for the version resource.
std::wstring COldwatchApp::GetEXEVersion(const std::wstring& file)
{
    unsigned v[4] = {};
    if (!plat::readFileVersion(plat::toUtf8(file), v))
        return L"1.0.0.0";
    wchar_t text[64];
    std::swprintf(text, 64, L"%i.%i.%i.%i", static_cast<int>(v[0]), static_cast<int>(v[1]),
                  static_cast<int>(v[2]), static_cast<int>(v[3]));
    return text;
}

} // namespace oldwatch
