// The driver's install and removal: the suite's libraries beside it registered by their own entry
// points, and the fax server's service installed and started, or stopped and removed.
#include "DriverInternal.h"

#include <platbus/systemd.h>

#include <plat/library.h>
#include <plat/process.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <chrono>
#include <thread>

namespace faxdrv {
namespace {

constexpr char kFaxServerUnit[] = "faxrelay.service";
// The fax server's own switches end quickly; a bound keeps a hung one from holding the install.
constexpr std::uint32_t kServerSwitchWaitMs = 60000;
constexpr int kStopWaitMs = 30000;

const wchar_t* const kOlderLibraries[] = {L"CdrFaxDeviceEngine64.so", L"CdrFaxCore64.so"};
const wchar_t* const kLibraries[] = {L"FaxCore.so", L"DevFinder.so", L"FaxAgent.so", L"FaxAgentUI.so",
                                     L"FaxVerb.so"};

// Runs the fax server beside the library with one switch and waits for it. Its lines go to the
// system log only: the event's caller tells what was done in its own words.
HRESULT runFaxServer(const char* option)
{
    plat::Process process;
    plat::ProcessOptions quiet;
    quiet.stdoutFile = quiet.stderrFile = "/dev/null";
    if (!process.start(DriverDir() / "FaxRelay", {option}, quiet))
        return HRESULT_FROM_WIN32(process.error());
    if (process.wait(kServerSwitchWaitMs) != plat::Process::WaitResult::Exited) {
        process.kill();
        process.wait(1000);
        return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    }
    return S_OK;
}

// Waits until the manager reports the unit stopped.
void waitForStop(const QString& unit)
{
    for (int waited = 0; waited < kStopWaitMs; waited += 100) {
        const QString state = plat::bus::systemd::activeState(unit);
        if (state != QLatin1String("active") && state != QLatin1String("deactivating") &&
            state != QLatin1String("activating"))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    plat::trace("UI: the fax server did not stop\n");
}

} // namespace

// A sibling lies beside the driver or, as installed, in the library folder beside the driver's.
HRESULT RegisterSibling(const std::wstring& fileName, bool doRegister)
{
    if (fileName.find(L'/') != std::wstring::npos)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const std::filesystem::path path = plat::locateLibrary(fileName, DriverDir());
    if (path.empty())
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    plat::SharedLibrary library(path);
    if (!library)
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    using Entry = HRESULT (*)();
    const auto entry = library.function<Entry>(doRegister ? "DllRegisterServer" : "DllUnregisterServer");
    if (!entry)
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    return entry();
}

HRESULT ControlFaxService(bool install)
{
    namespace sd = plat::bus::systemd;
    const QString unit = QString::fromLatin1(kFaxServerUnit);
    if (install) {
        const HRESULT hr = runFaxServer("-Service");
        const HRESULT started = sd::startUnit(unit);
        return FAILED(hr) ? hr : started;
    }
    // The service is removed only once it stopped.
    const HRESULT stopped = sd::stopUnit(unit);
    if (SUCCEEDED(stopped))
        waitForStop(unit);
    return runFaxServer("-UnregServer");
}

void OnDriverInstall()
{
    for (const wchar_t* name : kOlderLibraries)
        RegisterSibling(name, false);
    for (const wchar_t* name : kLibraries)
        RegisterSibling(name, true);
    ControlFaxService(true);
}

void OnDriverRemove()
{
    ControlFaxService(false);
    for (const wchar_t* name : kLibraries)
        RegisterSibling(name, false);
}

} // namespace faxdrv
