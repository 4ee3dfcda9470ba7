// Calder.TavS2PC: the scan-to-PC program, a local server of the device-task server's callback
// classes on the session bus. The switches RegServer, UnregServer, RegServerPerUser and
// UnregServerPerUser register or remove its classes; without them it serves until 5 seconds after
// its last object went.
#include "CTavS2PCModule.h"
#include "CallbackClassObject.h"
#include "CommandLine.h"
#include "FaxEvents.h"
#include "FaxProcessor.h"
#include "LocalizedTexts.h"
#include "ModuleLock.h"
#include "ProgramFolder.h"
#include "Registration.h"
#include "S2PCScanProcessor.h"
#include "ScanEvents.h"
#include "TavTaskNotifyCallback.h"
#include "plat/path.h"
#include "startcheck/StartCheck.h"

#include <ZeloSkin/ZeloSkinLib.h>
#include <orvellog/orvellog.h>
#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/msgloop.h>
#include <plat/named.h>
#include <plat/process.h>
#include <plat/terminate.h>
#include <plat/text.h>
#include <plat/trace.h>
#include <platbus/bus.h>
#include <tavbus/TavTaskNotifyStub.h>

#include <QApplication>
#include <QMetaObject>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// The whole command line, its arguments joined by blanks.
std::wstring CommandLineOf(int argc, char** argv)
{
    std::wstring line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += L' ';
        line += plat::fromUtf8(argv[i]);
    }
    return line;
}

// The notice that a device's request waits until the job of the run ends (it is delivered again
// to the next run), through the notification program beside this one.
void TellRequestWaits()
{
    plat::Process notice;
    if (!notice.start(s2pc::ProgramFolder() / "Pingback.exe",
                      {"/m", "The device's request waits until the current job ends", "/w", "0"}))
        plat::trace("[TavS2PC] the waiting request's notice was not shown");
}

// How long a job may go on after the session's end was asked: the desktop ends what still runs
// 5 seconds after it asked. QVR_SESSION_END_GRACE_MS sets another (tests on a loaded machine).
int SessionEndGraceMs()
{
    const char* value = std::getenv("QVR_SESSION_END_GRACE_MS");
    char* end = nullptr;
    const long ms = value != nullptr ? std::strtol(value, &end, 10) : 0;
    return value != nullptr && end != value && *end == '\0' && ms > 0 && ms <= 600000 ? static_cast<int>(ms)
                                                                                      : 3000;
}

// What earlier runs left for the user: the pages of a fax received as the session ended, and the
// notes of the scans it cut off.
void TellWhatEarlierRunsLeft()
{
    const std::filesystem::path fax = fax2pc::KeepLeftPages();
    if (!fax.empty()) {
        plat::Process notice;
        const std::string text = plat::toUtf8(
            s2pc::LocalizedText(L"FaxToPC", L"FXFAIL", L"The received fax could not be stored.") + L"\n" +
            s2pc::LocalizedText(L"FaxToPC", L"FXKEPT", L"The pages received are kept in ") +
            plat::toWide(fax));
        if (!notice.start(s2pc::ProgramFolder() / "Pingback.exe",
                          {"/f", fax.string(), "/m", text, "/w", "0"}))
            plat::trace("[TavS2PC] the notice of the fax pages kept was not shown");
    }
    CS2PCScanProcessor::TellEarlierNotes();
}

// Watches for the session's end while a job runs, on a thread of its own, as the program's loop may
// be held by the job's steps: a job that has not ended within the grace keeps its pages for the
// next run to tell, and the program ends before the desktop kills it.
class SessionEndWatch {
public:
    SessionEndWatch()
        : thread_([this, graceMs = SessionEndGraceMs()] {
              int waitedMs = 0;
              while (!stop_) {
                  plat::sleepMs(100);
                  if (!plat::terminateRequested() || !s2pc::JobStarted())
                      continue;
                  waitedMs += 100;
                  if (waitedMs < graceMs || stop_)
                      continue;
                  plat::trace("[TavS2PC] the session ends during a job: its pages are kept");
                  CS2PCScanProcessor::KeepRunningJobs();
                  ::_exit(0);
              }
          })
    {
    }
    ~SessionEndWatch()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Serves the callback classes until the module's monitor or a job ends the loop; the revocation's
// result.
HRESULT RunServer(QApplication& app)
{
    QDBusConnection session = plat::bus::connection(plat::bus::Bus::Session);
    if (!session.isConnected()) {
        plat::trace("[TavS2PC] _tWinMain: no session bus");
        return E_FAIL;
    }
    CTavS2PCModule module([&app] {
        s2pc::MarkRunEnding();
        QMetaObject::invokeMethod(&app, "quit", Qt::QueuedConnection);
    });
    s2pc::SetModule(&module);
    auto classObject = plat::com::makeObject<CallbackClassObject>();
    std::vector<std::unique_ptr<TavTaskNotifyStub>> stubs;
    for (const S2PCClass& c : S2PCClasses()) {
        if (!c.onBus)
            continue;
        stubs.push_back(std::make_unique<TavTaskNotifyStub>(session, c.clsid, classObject));
        if (!stubs.back()->Register()) {
            s2pc::SetModule(nullptr);
            return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
        }
    }
    if (!module.StartMonitor()) {
        s2pc::SetModule(nullptr);
        return E_FAIL;
    }
    // Message windows (the fax job's) are served by the Qt loop.
    plat::QtMessageLoop windows;
    fax2pc::InstallFaxEvents();
    s2pcscan::InstallScanEvents();
    CTavTaskNotifyCallback::SetWaitNotice(TellRequestWaits);
    // A run whose first call never comes ends like one whose last object went.
    module.Signal();
    TellWhatEarlierRunsLeft();
    SessionEndWatch watch;
    // The session's end (SIGTERM) is served between calls, so the call in flight is answered first;
    // later calls hear that the next run takes them. A job that runs ends the run itself, or the
    // watch ends it after its grace.
    plat::quitLoopOnTerminate([&app] {
        s2pc::MarkRunEnding();
        if (!s2pc::JobStarted())
            QMetaObject::invokeMethod(&app, "quit", Qt::QueuedConnection);
    });
    app.exec();
    // Calls that came meanwhile hear that the next run takes them; then the names go.
    s2pc::MarkRunEnding();
    QCoreApplication::processEvents();
    stubs.clear();
    fax2pc::UninstallFaxEvents();
    s2pcscan::UninstallScanEvents();
    CTavTaskNotifyCallback::SetWaitNotice({});
    module.StopMonitor();
    s2pc::SetModule(nullptr);
    plat::sleepMs(CTavS2PCModule::kPauseMs);
    return S_OK;
}

} // namespace

// Runs the program.
int main(int argc, char** argv)
{
    const bool comReady = SUCCEEDED(CoInitialize(nullptr));
    initializeCommonLogger("TavS2PCLib_CALDER", "CALDER", 1, 40000);
    initializeCommonLogger("TavS2PCLib_CALDER", "CALDER", 1, 0);
    QApplication app(argc, argv);

    const std::wstring line = CommandLineOf(argc, argv);
    plat::tracefW(L"[TavS2PC] CommandLine: %ls", line.c_str());

    HRESULT result = S_OK;
    // Its lock, its bus names and its working files need the user's own folders.
    if (const std::wstring why = StartCheck::UserFolders(); !why.empty()) {
        StartCheck::CannotStart(L"Calder.TavS2PC", why);
        result = StartCheck::kExitCode;
    } else {
        plat::com::ComPtr<IUnknown> skin;
        result = CoCreateInstance(CLSID_ZeloSkinManager, nullptr, CLSCTX_SERVER, skin);
        if (FAILED(result)) {
            plat::tracef("_tWinMain:: Failed To Create _skinManager.CoCreateInstance(CLSID_ZeloSkinManager); "
                         "HRESULT=%ld",
                         static_cast<long>(result));
        } else {
            plat::NamedMutex mutex;
            const DWORD made = mutex.create(L"Tav ScanTOPC2", true);
            if (made == ERROR_ALREADY_EXISTS || (made == ERROR_SUCCESS && mutex.alreadyExisted())) {
                plat::trace("[TavS2PC] _tWinMain: Mutex 'Tav ScanTOPC2' Already Created!");
                result = 1;
            } else if (made == ERROR_ACCESS_DENIED) {
                plat::trace(
                    "[TavS2PC] _tWinMain: Mutex 'Tav ScanTOPC2' Could not be created as the caller has "
                    "limited access rights!");
                StartCheck::CannotStart(L"Calder.TavS2PC", StartCheck::LockFailure(made));
                result = 1;
            } else if (made != ERROR_SUCCESS) {
                plat::tracef("[TavS2PC] _tWinMain: Handle to Mutex 'Tav ScanTOPC2' Could not be created!: "
                             "LastError:%ld",
                             static_cast<long>(made));
                // No guard, no server: the run fails rather than reporting the skin's success.
                StartCheck::CannotStart(L"Calder.TavS2PC", StartCheck::LockFailure(made));
                result = HRESULT_FROM_WIN32(made);
            } else if (!comReady) {
                result = -1;
            } else {
                const std::filesystem::path program = plat::modulePath(reinterpret_cast<const void*>(&main));
                switch (ParseServerSwitch(line)) {
                case ServerSwitch::UnregServer:
                    result = UnregisterS2PCServer(false);
                    break;
                case ServerSwitch::RegServer:
                    result = RegisterS2PCServer(false, program);
                    break;
                case ServerSwitch::UnregServerPerUser:
                    result = UnregisterS2PCServer(true);
                    break;
                case ServerSwitch::RegServerPerUser:
                    result = RegisterS2PCServer(true, program);
                    break;
                case ServerSwitch::None:
                    result = RunServer(app);
                    break;
                }
            }
        }
    }
    ShutdownCommonLogger();
    if (comReady)
        CoUninitialize();
    return plat::com::exitCodeOf(result);
}
