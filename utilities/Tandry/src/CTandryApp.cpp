#include "CTandryApp.h"

#include <QCoreApplication>

#include "CTandryModule.h"
#include "Registration.h"
#include "RegistrationMonitor.h"
#include "SpoolerEventReciever.h"
#include "SpoolerListSync.h"
#include "SpoolerTaskFile.h"
#include "Tav_Helper.h"
#include "common/CriticalSectionLock.h"
#include "common/StringUtil.h"
#include "plat/clock.h"
#include "plat/trace.h"
#include "platbus/bus.h"
#include "tavbus/TavTaskNotifyStub.h"

// "client" and "server".
void TandryCommands::Register()
{
    SpoolerTaskFile().Register();
}

// "client_u".
std::int32_t TandryCommands::Unregister()
{
    return SpoolerTaskFile().Unregister();
}

// "self", under the spooler-check lock.
void TandryCommands::SelfCheck()
{
    CriticalSectionLock lock(SpoolerCheckLock());
    SpoolerListSync().LaunchIfChanged(L"/udl=chg");
}

// "/FAX2PC_DELETETASK=".
void TandryCommands::DeleteFaxTask(const std::wstring& argument)
{
    tandry::DeleteFaxToPcTask(argument);
}

// "/SCAN2PC_DELETETASK=".
void TandryCommands::DeleteScanTask(const std::wstring& argument)
{
    tandry::ScanToPCMonitor().DeleteScanToPcTask(argument);
}

// "/SCAN2PC_MODIFYTASK=".
void TandryCommands::ScanInstanceId(std::int32_t taskId, const std::wstring& instanceId)
{
    Tav_Helper::Instance()->ModifyInstanceIdInScanToPCTask(static_cast<ULONG>(taskId), instanceId);
}

// "/FAX2PC_MODIFYTASK=".
void TandryCommands::FaxInstanceId(std::int32_t taskId, const std::wstring& instanceId)
{
    Tav_Helper::Instance()->ModifyInstanceIdInFaxToPCTask(static_cast<ULONG>(taskId), instanceId);
}

// "/SCAN2PC_MODIFYTTOSTATUS=".
void TandryCommands::ScanTaskToStatus(std::int32_t taskId)
{
    Tav_Helper::Instance()->ModifyTavTaskFromScanFaxToStatus(static_cast<ULONG>(taskId));
}

// "/SCAN2PC_MODIFYTTOSCAN=".
void TandryCommands::StatusTaskToScan(std::int32_t taskId, const std::wstring& instanceId)
{
    Tav_Helper::Instance()->ModifyTavTaskFromStatusToScan(static_cast<ULONG>(taskId), instanceId);
}

// "/FAX2PC_MODIFYTTOSTATUS=".
void TandryCommands::FaxTaskToStatus(std::int32_t taskId)
{
    Tav_Helper::Instance()->ModifyTavTaskFromScanFaxToStatus(static_cast<ULONG>(taskId));
}

// "/FAX2PC_MODIFYTTOFAX=".
void TandryCommands::StatusTaskToFax(std::int32_t taskId, const std::wstring& instanceId)
{
    Tav_Helper::Instance()->ModifyTavTaskFromStatusToFax(static_cast<ULONG>(taskId), instanceId);
}

// The receiver at the class's name and path, answering only the device-task server's face; a
// notification's quit is queued to the loop.
bool TandryCommands::Serve()
{
    QCoreApplication* app = QCoreApplication::instance();
    QDBusConnection session = plat::bus::connection(plat::bus::Bus::Session);
    TavTaskNotifyStub stub(session, CLSID_CTandry, plat::com::makeObject<SpoolerEventReciever>());
    if (!session.isConnected() || !stub.Register()) {
        plat::trace("CTandryApp: the class objects cannot be registered");
        return false;
    }
    CTandryModule::Instance().SetQuit([app] { QMetaObject::invokeMethod(app, "quit", Qt::QueuedConnection); });
    app->exec();
    CTandryModule::Instance().SetQuit(nullptr);
    return true;
}

// The keys and the activation file.
HRESULT TandryCommands::RegisterServer(bool perUser, const std::filesystem::path& program)
{
    return RegisterTandry(perUser, program);
}

// The keys and the activation file removed.
HRESULT TandryCommands::UnregisterServer(bool perUser, const std::filesystem::path& program)
{
    return UnregisterTandry(perUser, program);
}

// Start-up, the loop of a start by the bus, the end.
int CTandryApp::Run(const std::vector<std::wstring>& args)
{
    std::wstring line;
    for (const std::wstring& a : args)
        line += (line.empty() ? L"" : L" ") + a;
    plat::tracefW(L"CTandryApp::InitInstance: CommandLine: %ls", line.c_str());
    bool serve = false;
    bool done = InitInstance(args, serve);
    if (serve)
        done = commands_.Serve();
    ExitInstance();
    return done ? 0 : 1;
}

// The standard switches, then the companion's mode.
bool CTandryApp::InitInstance(const std::vector<std::wstring>& args, bool& serve)
{
    serve = false;
    info_.Parse(args);
    cmdLine_.Parse(args);
    if (cmdLine_.m_nMode == CSplCmdLine::kRegister) {
        commands_.Register();
        Tav_Helper::ReleaseInstance();
        return true;
    }
    if (cmdLine_.m_nMode == CSplCmdLine::kUnregister) {
        const std::int32_t deleted = commands_.Unregister();
        Tav_Helper::ReleaseInstance();
        return deleted != 0;
    }
    CTandryModule::Instance().Lock();
    locked_ = true;
    // Only a start by the bus serves the class: a command's run never takes calls meant for the
    // server, nor fails for a server that holds the class's name.
    if (info_.m_bRunEmbedded || info_.m_bRunAutomated) {
        serve = true;
        return true;
    }
    using Shell = CCommandLineInfo::Shell;
    switch (info_.m_nShellCommand) {
    case Shell::UnregServer:
    case Shell::UnregServerPerUser:
        return SUCCEEDED(commands_.UnregisterServer(info_.m_nShellCommand == Shell::UnregServerPerUser, program_));
    case Shell::RegServer:
    case Shell::RegServerPerUser:
        return SUCCEEDED(commands_.RegisterServer(info_.m_nShellCommand == Shell::RegServerPerUser, program_));
    case Shell::None:
        break;
    }
    ActOnMode();
    return true;
}

// At most one step of the mode; the results are not read.
void CTandryApp::ActOnMode()
{
    // The task options of an id and a text; the others read the whole argument.
    std::int32_t taskId = 0;
    std::wstring text;
    const std::wstring& arg = cmdLine_.m_strArg;
    CSplCmdLine::SplitTaskArgument(arg, taskId, text);
    switch (cmdLine_.m_nMode) {
    case CSplCmdLine::kSelfCheck:
        commands_.SelfCheck();
        break;
    case CSplCmdLine::kFaxTaskDelete:
        plat::sleepMs(kDeleteWaitMs);
        commands_.DeleteFaxTask(arg);
        break;
    case CSplCmdLine::kScanTaskDelete:
        plat::sleepMs(kDeleteWaitMs);
        commands_.DeleteScanTask(arg);
        break;
    case CSplCmdLine::kScanInstanceId:
        commands_.ScanInstanceId(taskId, text);
        break;
    case CSplCmdLine::kFaxInstanceId:
        commands_.FaxInstanceId(taskId, text);
        break;
    case CSplCmdLine::kScanTaskToStatus:
        commands_.ScanTaskToStatus(StringUtil::ToInt(arg));
        break;
    case CSplCmdLine::kStatusTaskToScan:
        commands_.StatusTaskToScan(taskId, text);
        break;
    case CSplCmdLine::kFaxTaskToStatus:
        commands_.FaxTaskToStatus(StringUtil::ToInt(arg));
        break;
    case CSplCmdLine::kStatusTaskToFax:
        commands_.StatusTaskToFax(taskId, text);
        break;
    default:
        break;
    }
}

// The application's lock given back in the serving mode.
void CTandryApp::ExitInstance()
{
    if (locked_ && cmdLine_.m_nMode == CSplCmdLine::kServe && CTandryModule::Instance().GetLockCount() > 0)
        CTandryModule::Instance().Unlock();
    locked_ = false;
}
