// The fax server program: its switches, its registration, its unit with the service manager, and
// its run as the service, a plain process or in emulation mode.
#include "CFaxRelayModule.h"

#include <platbus/systemd.h>

#include <plat/text.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <syslog.h>
#include <systemd/sd-daemon.h>

namespace faxrelay {
namespace {

// The registry store's classes for the machine or for the user.
std::wstring classesRoot(bool perUser)
{
    return perUser ? L"Software\\Classes\\AppID\\" : L"SOFTWARE\\Classes\\AppID\\";
}

HKEY hive(bool perUser)
{
    return perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

constexpr wchar_t kModuleFile[] = L"FaxRelay";

} // namespace

void CFaxRelayModule::Event(int priority, const std::string& text)
{
    ::syslog(priority, "%s", text.c_str());
    if (!isService_)
        std::cerr << text << std::endl;
}

bool CFaxRelayModule::ParseCommandLine(const std::vector<std::string>& args, int& exitCode)
{
    std::vector<std::string> switches;
    for (const std::string& a : args)
        if (!a.empty() && (a[0] == '-' || a[0] == '/'))
            switches.push_back(a.substr(1, a.find_first_of(" \t") == std::string::npos ? std::string::npos
                                                                                          : a.find_first_of(" \t") - 1));
    const auto is = [](const std::string& s, const char* word) { return plat::equalsNoCaseAscii(s, word); };
    for (const std::string& s : switches) {
        HRESULT hr;
        if (is(s, "UnregServer"))
            hr = UnregisterAppId(false);
        else if (is(s, "RegServer"))
            hr = RegisterAppId(false, false);
        else if (is(s, "UnregServerPerUser"))
            hr = UnregisterAppId(true);
        else if (is(s, "RegServerPerUser"))
            hr = RegisterAppId(true, false);
        else
            continue;
        exitCode = static_cast<int>(hr);
        return true;
    }
    for (const std::string& s : switches)
        if (is(s, "Service")) {
            exitCode = static_cast<int>(RegisterAppId(false, true));
            return true;
        }
    for (const std::string& s : switches) {
        if (is(s, "DisableStopDelete"))
            break; // switches behind it are not looked at
        if (is(s, "Emulation"))
            emulation_ = true;
    }
    return false;
}

HRESULT CFaxRelayModule::Install()
{
    Event(LOG_INFO, plat::toUtf8(std::wstring(L"Installing service \"") + kServiceName + L"\" ..."));
    const HRESULT hr = plat::bus::systemd::enableUnit(QString::fromLatin1(kUnitName));
    if (FAILED(hr)) {
        char line[160];
        std::snprintf(line, sizeof line, "Failed to start service \"%s\". hr=%.8Xh\n",
                      plat::toUtf8(kServiceName).c_str(), static_cast<unsigned>(hr));
        Event(LOG_ERR, line);
        return hr;
    }
    Event(LOG_NOTICE, "Service has succesfully been installed");
    return S_OK;
}

HRESULT CFaxRelayModule::Uninstall()
{
    namespace sd = plat::bus::systemd;
    const QString unit = QString::fromLatin1(kUnitName);
    // No manager, or a manager that does not know the unit: there is no service to remove.
    if (sd::activeState(unit).isEmpty())
        return S_OK;
    const std::string name = plat::toUtf8(kServiceName);
    Event(LOG_INFO, "Uninstalling service \"" + name + "\" ...");
    char line[200];
    HRESULT hr = sd::disableUnit(unit);
    if (FAILED(hr)) {
        std::snprintf(line, sizeof line, "Failed to disable service \"%s\". hr=%.8Xh\n", name.c_str(),
                      static_cast<unsigned>(hr));
        Event(LOG_ERR, line);
    }
    hr = sd::stopUnit(unit);
    if (FAILED(hr)) {
        std::snprintf(line, sizeof line, "Failed to stop service \"%s\". hr=%.8Xh\n", name.c_str(),
                      static_cast<unsigned>(hr));
        Event(LOG_ERR, line);
    }
    return S_OK;
}

HRESULT CFaxRelayModule::RegisterAppId(bool perUser, bool service)
{
    if (FAILED(Uninstall()))
        return E_FAIL;
    const std::wstring root = classesRoot(perUser);
    plat::RegKey app, module;
    LONG e = app.create(hive(perUser), root + kAppId);
    if (e == ERROR_SUCCESS)
        e = app.setString(L"", L"CALDER Network Fax Server");
    if (e == ERROR_SUCCESS)
        e = module.create(hive(perUser), root + kModuleFile);
    if (e == ERROR_SUCCESS)
        e = module.setString(L"AppID", kAppId);
    if (e != ERROR_SUCCESS) {
        const HRESULT hr = HRESULT_FROM_WIN32(static_cast<DWORD>(e));
        Trace("%s failed. hr=%.8Xh\n", "CFaxRelayModule::UpdateRegistryAppId", static_cast<unsigned>(hr));
        return hr;
    }
    app.deleteValue(L"LocalService");
    if (service) {
        app.setString(L"LocalService", kServiceName);
        if (FAILED(Install()))
            return E_FAIL;
    }
    return S_OK;
}

HRESULT CFaxRelayModule::UnregisterAppId(bool perUser)
{
    Uninstall();
    const std::wstring root = classesRoot(perUser);
    plat::RegKey classes;
    if (classes.open(hive(perUser), root.substr(0, root.size() - 1), KEY_ALL_ACCESS) == ERROR_SUCCESS) {
        classes.deleteTree(kAppId);
        classes.deleteTree(kModuleFile);
    }
    return S_OK;
}

void CFaxRelayModule::Quit()
{
    quit_ = true;
}

int CFaxRelayModule::Start()
{
    ::openlog("Calder Network Fax Server", LOG_PID, LOG_DAEMON);
    if (emulation_)
        return Run();
    plat::RegKey app;
    const LONG e = app.open(HKEY_CLASSES_ROOT, std::wstring(L"AppID\\") + kAppId, KEY_READ);
    if (e != ERROR_SUCCESS)
        return static_cast<int>(e);
    // Under the service manager it is the service; started by hand it is a plain process.
    isService_ = app.getString(L"LocalService").has_value() && std::getenv("NOTIFY_SOCKET");
    const int code = Run();
    if (isService_)
        Event(LOG_INFO, "Service stopped");
    return code;
}

int CFaxRelayModule::Run()
{
    HRESULT hr = StartWorker();
    if (SUCCEEDED(hr) && emulation_) {
        tray_ = makeTray_ ? makeTray_() : MakeTrayControl();
        if (!tray_ || !tray_->Create([this] { Quit(); }))
            hr = E_FAIL;
    }
    if (FAILED(hr)) {
        StopWorker();
        return static_cast<int>(hr);
    }
    if (isService_) {
        Event(LOG_INFO, "Service started");
        sd_notify(0, "READY=1");
    }
    // The loop ends at SIGTERM or SIGINT (blocked in every thread since the start) or a quit.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    const timespec step{0, 100 * 1000 * 1000};
    while (!quit_) {
        const int sig = sigtimedwait(&stop, nullptr, &step);
        if (sig == SIGTERM || sig == SIGINT)
            break;
    }
    if (isService_)
        sd_notify(0, "STOPPING=1");
    StopWorker();
    if (tray_) {
        tray_->Destroy();
        tray_.reset();
    }
    return 0;
}

} // namespace faxrelay
