// Snaprel: the screen-print program, a local server of the device-task server's screen-print
// callback on the session bus. The switches RegServer, UnregServer, RegServerPerUser and
// UnregServerPerUser register or remove its class; without them it serves until 5 seconds after its
// last object went.
#include "CTavTaskNotifyCallback.h"
#include "ScreenCapture.h"
#include "SnaprelRegistration.h"

#include <plat/clock.h>
#include <plat/com_localserver.h>
#include <plat/folders.h>
#include <plat/text.h>
#include <plat/trace.h>
#include <platbus/bus.h>
#include <tavbus/TavTaskNotifyStub.h>

#include <QApplication>
#include <QMetaObject>

#include <cstdlib>

namespace {

// What the session bus serves under the class: every call goes to a new callback object, which
// holds a lock on the module while it lives.
class CallbackClassObject : public plat::com::ComObject<ITavTaskNotifyCallback> {
public:
    explicit CallbackClassObject(plat::com::LocalServerModule& module) : module_(module) {}
    HRESULT OnEventNotify(ULONG taskId, ULONG data, ITavTaskInfo* task) override
    {
        return plat::com::makeObject<CTavTaskNotifyCallback>(&module_)->OnEventNotify(taskId, data, task);
    }
    HRESULT OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task) override
    {
        return plat::com::makeObject<CTavTaskNotifyCallback>(&module_)->OnStatusNotify(taskId, status, task);
    }

private:
    plat::com::LocalServerModule& module_;
};

// Serves the class until the module's monitor ends the loop.
HRESULT RunServer(QApplication& app)
{
    QDBusConnection session = plat::bus::connection(plat::bus::Bus::Session);
    if (!session.isConnected()) {
        plat::trace("Snaprel: no session bus");
        return E_FAIL;
    }
    plat::com::LocalServerModule module(
        [&app] { QMetaObject::invokeMethod(&app, "quit", Qt::QueuedConnection); });
    TavTaskNotifyStub stub(session, CLSID_ScreenPrintNotify,
                           plat::com::makeObject<CallbackClassObject>(module));
    if (!stub.Register())
        return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
    if (!module.StartMonitor())
        return E_FAIL;
    // Without its bus the run has nothing left to serve: a box still shown closes and it ends.
    plat::bus::quitWhenDisconnected(session, [] {
        plat::trace("Snaprel: the session bus is gone");
        snaprel::EndScreenPrintBoxes();
    });
    module.Signal();
    app.exec();
    module.StopMonitor();
    plat::sleepMs(plat::com::LocalServerModule::kPauseMs);
    return S_OK;
}

} // namespace

// Runs the program.
int main(int argc, char** argv)
{
    if (FAILED(CoInitialize(nullptr)))
        return 255;
    // The screen is read through X11: Qt takes it where the desktop offers it, else what there is.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "xcb;wayland;offscreen", 1);
    QApplication app(argc, argv);
    // The run serves until its module ends it, not when a box closes.
    app.setQuitOnLastWindowClosed(false);
    std::wstring line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? L" " : L"") + plat::fromUtf8(argv[i]);
    plat::tracefW(L"Snaprel: CommandLine: %ls", line.c_str());
    const std::filesystem::path program = plat::modulePath(reinterpret_cast<const void*>(&main));
    HRESULT result = S_OK;
    switch (plat::com::parseServerSwitch(line)) {
    case plat::com::ServerSwitch::RegServer:
        result = RegisterSnaprel(false, program);
        break;
    case plat::com::ServerSwitch::UnregServer:
        result = UnregisterSnaprel(false, program);
        break;
    case plat::com::ServerSwitch::RegServerPerUser:
        result = RegisterSnaprel(true, program);
        break;
    case plat::com::ServerSwitch::UnregServerPerUser:
        result = UnregisterSnaprel(true, program);
        break;
    case plat::com::ServerSwitch::None:
        result = RunServer(app);
        break;
    }
    CoUninitialize();
    return plat::com::exitCodeOf(result);
}
