#include "tray/Pennant.h"

#include <cstdio>
#include <filesystem>

#include "plat/text.h"
#include "plat/trace.h"
#include "tavbus/TavServerSignals.h"
#include "tray/Pennant_Helper.h"

namespace {

// The failure line of standard output.
void printError(HRESULT hr, const char* what)
{
    std::printf("\n Error: failed with error %ld: %s\n", static_cast<long>(hr), what);
}

} // namespace

Pennant::Pennant() = default;

// The server goes first, then the notice, then COM.
Pennant::~Pennant()
{
    server_ = nullptr;
    tavbus::PostTavSwitchToUACMode();
    if (comStarted_)
        CoUninitialize();
}

// The installed SystemTray.xml.
bool Pennant::TrayFileExists()
{
    std::error_code ec;
    return std::filesystem::is_regular_file(plat::toUtf8(Pennant_Helper::TemplatePath()), ec);
}

// COM for the thread, the task manager, then the file.
int Pennant::Initialize()
{
    comStarted_ = SUCCEEDED(CoInitialize(nullptr));
    HRESULT hr = CreateTavTaskManager(server_);
    if (FAILED(hr) || !server_) {
        server_ = nullptr;
        plat::tracef("Pennant::Initialize: CoCreateInstance(CLSID_TavServer...) failed!, hr=%ld",
                     static_cast<long>(hr));
        printError(hr, "the device-task server cannot be reached");
        return 0;
    }
    if (!TrayFileExists()) {
        plat::tracef("Pennant::Initialize: fl.checkPoint(strXMLPath=%s) failed!, hr=%ld",
                     plat::toUtf8(Pennant_Helper::TemplatePath()).c_str(), static_cast<long>(E_FAIL));
        printError(E_FAIL, "SystemTray.xml is missing");
        return 0;
    }
    plat::trace("Pennant::Initialize: succeeded");
    return 1;
}

// Each icon, then each menu, in map order.
int Pennant::Uninitialize()
{
    int i = 0;
    for (auto& [task, icon] : icons_) {
        HRESULT hr = icon->UnInitialize();
        if (FAILED(hr))
            plat::tracef("Pennant::Uninitialize:TrayIcon: it->second->UnInitialize(i=%d) failed!, hr=%ld", i,
                         static_cast<long>(hr));
        ++i;
    }
    i = 0;
    for (auto& [task, menu] : menus_) {
        if (menu->UnInitialize() == 0)
            plat::tracef("Pennant::Uninitialize:TrayMenu: it->second->UnInitialize(i=%d) failed!, hr=%ld", i,
                         static_cast<long>(E_FAIL));
        ++i;
    }
    return 1;
}

// The icon kept only when it registered.
HRESULT Pennant::Add(ITrayIcon* icon)
{
    ULONG task = 0;
    if (FAILED(icon->Register(task)))
        return E_FAIL;
    icons_[task] = icon;
    return S_OK;
}

// The menu kept only when it registered.
HRESULT Pennant::AddMenu(ITrayMenu* menu, const std::wstring& menuXml, bool alsoLocalMachine)
{
    ULONG task = 0;
    if (FAILED(menu->Add(menuXml, task, alsoLocalMachine)))
        return E_FAIL;
    menus_[task] = menu;
    return S_OK;
}
