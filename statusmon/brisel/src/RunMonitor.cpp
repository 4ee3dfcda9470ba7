// The entry steps of the status monitor.
#include "brisel/RunMonitor.h"

#include <QApplication>

#include "brisel/CommandParams.h"
#include "brisel/PrinterStatusBus.h"
#include "plat/named.h"
#include "plat/text.h"
#include "platbus/bus.h"
#include "startcheck/StartCheck.h"
#include "statusmon/Logger.h"
#include "statusmonui/StatusMonitorWindow.h"
#include "statusmonui/TextLines.h"

Monitor::~Monitor() = default;

// The dialog of the launch values, started.
int RunMonitor(const std::wstring&, Monitor& monitor)
{
    if (g_strPrinterName.empty() || g_strPortName.empty() || g_strModelName.empty() || g_strLang.empty()) {
        Logger::Instance()->WriteUserLog(L"Input parameters error.");
        return -1;
    }
    StatusMonitorWindow::LaunchValues values;
    values.printerName = g_strPrinterName;
    values.portName = g_strPortName;
    values.modelName = g_strModelName;
    values.lang = g_strLang;
    values.serverName = g_strServerName;
    values.byUser = g_strByUser == L"ByUser" ? 1 : 0;
    values.webTS = g_strWebTS == L"WEBTS" ? 1 : 0;
    values.noLiveUpdate = g_strNoLiveUpdate == L"NoLiveUpdate" ? 1 : 0;
    monitor.dialog = StatusMonitorWindow::Create();
    StatusMonitorWindow& dlg = *monitor.dialog;
    if (!g_strOEMName.empty() && !IsBuildWord(g_strOEMName, "VELTOR")) {
        values.oemName = g_strOEMName;
        dlg.SetBuild(1, g_strOEMName);
    } else {
        values.oemName = L"VELTOR";
        dlg.SetBuild(0, L"VELTOR");
    }
    dlg.SetLaunchValues(values);
    Logger::Instance()->WriteUserLog(L"All parameters from driver have been assigned to each variable.");
    monitor.bus = std::make_unique<PrinterStatusBus>(&dlg);
    monitor.bus->Publish(g_strPortName);
    dlg.OnInitDialog();
    return 0;
}

// Parse, single instance by port, the running monitor's answer, then the dialog's loop.
int BriselMain(int argc, char** argv)
{
    std::wstring full;
    for (int i = 0; i < argc; ++i)
        full += (i ? L" " : L"") + plat::fromUtf8(argv[i]);
    SetProcessCommandLine(full);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    std::wstring given;
    for (int i = 1; i < argc; ++i)
        given += (i > 1 ? L" " : L"") + plat::fromUtf8(argv[i]);
    ParseCommandParams(given);
    Logger::Instance()->WriteUserLog(L"g_strPortName = %ls g_strByUser = %ls", g_strPortName.c_str(),
                                     g_strByUser.c_str());
    StatusMonitorWindow::InstallCrashFilter();
    // The port's lock and the monitor's bus names need the user's own folders.
    if (const std::wstring why = StartCheck::UserFolders(); !why.empty()) {
        StartCheck::CannotStart(L"Brisel", why);
        return StartCheck::kExitCode;
    }
    // Without a port name the mutex has no name and never exists already; the running monitor is
    // still asked, so such a start can bring it forward before its launch values fail.
    plat::NamedMutex mutex;
    const DWORD made = mutex.create(g_strPortName);
    if (made != ERROR_SUCCESS) {
        StartCheck::CannotStart(L"Brisel", StartCheck::LockFailure(made));
        return StartCheck::kExitCode;
    }
    {
        Logger::Instance()->WriteUserLog(L"if hMutex ");
        const QDBusConnection bus = plat::bus::connection(plat::bus::Bus::Session);
        const QString first = PrinterStatusBus::FirstMonitor(bus);
        if (mutex.alreadyExisted()) {
            Logger::Instance()->WriteUserLog(L"ERROR_ALREADY_EXISTS");
            // The monitor of this port comes forward (not another port's first window).
            const QString own = PrinterStatusBus::NameOfPort(g_strPortName);
            if (!plat::bus::nameOwner(bus, own).isEmpty())
                PrinterStatusBus::CallActivate(bus, own);
            return 0;
        }
        Logger::Instance()->WriteUserLog(L"else case of ERROR_ALREADY_EXISTS");
        if (!first.isEmpty()) {
            const unsigned reply =
                PrinterStatusBus::CallTrayProc(bus, first, g_strByUser == L"ByUser" ? 1 : 0);
            if (reply == 2) {
                Logger::Instance()->WriteUserLog(L"Run New Instance.");
            } else if (reply == 0) {
                // A running monitor that gives no answer in time cannot show this printer: this start
                // monitors it beside the silent one.
                Logger::Instance()->WriteUserLog(L"Run New Instance: the running monitor did not answer.");
            } else {
                PrinterStatusBus::CallActivate(bus, first);
                return 0;
            }
        }
    }
    Monitor monitor;
    const int result = RunMonitor(given, monitor);
    if (result != 0)
        return result;
    return app.exec();
}
