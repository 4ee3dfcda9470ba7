// Calder.Alert: the alert program, a local server of the device-task server's callback class
// CLSID_QVRAlert on the session bus, without a main window. "/RegServer" and "/UnregServer" write
// and remove its class; "-Embedding" (the bus's start) loads the stored device states. It runs
// until its own quit: the last window and list gone, nothing to do after an event, or told to.
#include <QApplication>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "CQVRAlertApp.h"
#include "CTavTaskNotifyCallback.h"
#include "Registration.h"
#include "ViewHost.h"
#include "WebViews.h"
#include "alertbase/UIConfigMgr.h"
#include "alertcore/AlertListLogicClass.h"
#include "alertcore/QVRDeviceFileMgr.h"
#include "alertcore/UIManager.h"
#include "plat/folders.h"
#include "plat/msgloop.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "platbus/bus.h"
#include "startcheck/StartCheck.h"
#include "tavbus/TavTaskNotifyStub.h"
#include "tavrecords/TavRecords.h"

namespace {

enum class Command { Run, Embedding, Register, Unregister };

// The class library's reading of the switches: "/" or "-", any case.
Command ParseCommand(int argc, char** argv)
{
    Command c = Command::Run;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.size() < 2 || (a[0] != '/' && a[0] != '-'))
            continue;
        a = plat::toLowerAscii(a);
        a = a.substr(1);
        if (a == "regserver")
            c = Command::Register;
        else if (a == "unregserver")
            c = Command::Unregister;
        else if ((a == "embedding" || a == "automation") && c == Command::Run)
            c = Command::Embedding;
    }
    return c;
}

// The whole command line.
std::string CommandLineOf(int argc, char** argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i)
        line += (i > 0 ? " " : "") + std::string(argv[i]);
    return line;
}

} // namespace

// Runs the program.
int main(int argc, char** argv)
{
    if (FAILED(CoInitialize(nullptr))) {
        plat::trace("CQVRAlertApp::InitInstance: OLE Initialization Failed!");
        return 1;
    }
    plat::tracef("CQVRAlertApp::InitInstance: CommandLine: %s", CommandLineOf(argc, argv).c_str());
    const Command command = ParseCommand(argc, argv);
    // Registering needs no display.
    if (command == Command::Register || command == Command::Unregister) {
        const std::filesystem::path program = plat::modulePath(reinterpret_cast<const void*>(&main));
        const HRESULT hr =
            command == Command::Register ? Alert::RegisterAlertServer(program) : Alert::UnregisterAlertServer();
        CoUninitialize();
        return SUCCEEDED(hr) ? 0 : 1;
    }
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The web views share one graphics context, which the web engine needs before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // The alert states, the configuration's locks and the bus need the user's own folders.
    if (const std::wstring why = StartCheck::UserFolders(); !why.empty()) {
        StartCheck::CannotStart(L"Calder.Alert", why);
        CoUninitialize();
        return StartCheck::kExitCode;
    }

    Alert::CQVRAlertApp& theApp = Alert::CQVRAlertApp::Instance();
    // An end from inside the event loop (the display gone: the platform calls exit) leaves the
    // window threads waiting for their next message, and the application's destructor would join
    // them for ever: such an end is made at once. Registered after the application, it runs first.
    std::atexit([] {
        if (Alert::CQVRAlertApp::Instance().ThreadsLeft()) {
            plat::trace("CQVRAlertApp: ended with its windows open");
            std::fflush(nullptr);
            std::_Exit(1);
        }
    });
    // An open alert window refuses to close, so the quit is an exit, not a request to close them.
    theApp.SetQuit([&app] { QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection); });
    // A session's end that terminates the program ends it as its quit does: the alert states are saved.
    plat::quitLoopOnTerminate();
    plat::trace("CQVRAlertApp::InitInstance: Get Skin Filename!");
    Alert::UIConfigMgr::Instance()->GetSkinPath();
    plat::trace("CQVRAlertApp::InitInstance: Initialize UI Manager!");
    theApp.InitUIMgr();
    // The pictures' folder is served by full path; it must exist when the bridge starts.
    const std::filesystem::path pictures =
        std::filesystem::path(plat::toUtf8(Alert::QVRDeviceFileMgr::Folder(L"IMG_DB"))).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(pictures, ec);
    // The popups and the alert list show their pages in web views; under the browser-test setting
    // the pages go to the browser instead.
    if (!ViewHost::BrowserMode())
        InstallWebViews(*ViewHost::Instance());
    ViewHost::Instance()->Start(Alert::UIManager::Instance()->PageFolderPath(), {pictures});

    int rc = 0;
    {
        QDBusConnection session = plat::bus::connection(plat::bus::Bus::Session);
        TavTaskNotifyStub stub(session, CLSID_QVRAlert, plat::com::makeObject<Alert::CTavTaskNotifyCallback>());
        if (!session.isConnected() || !stub.Register()) {
            plat::trace("CQVRAlertApp::InitInstance: the class cannot be registered");
            StartCheck::CannotStart(L"Calder.Alert", L"its class cannot be registered on the session bus");
            rc = StartCheck::kExitCode;
        } else {
            if (command == Command::Embedding)
                Alert::AlertListLogicClass::Instance()->m_state_mgr.LoadSortedList();
            app.exec();
        }
    }
    theApp.ExitInstance();
    ViewHost::DestroyInstance();
    CoUninitialize();
    return rc;
}
