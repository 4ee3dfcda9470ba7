// The main dialog's life: start-up in the driver's and the user's mode, the connection and job
// threads, power events, the suite's uninstall, the ends of the program and the crash filter.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "CMainDlg.h"
#include "UiLog.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "statusmon/FetchFolder.h"
#include "statusmon/Logger.h"

namespace {

// The test's record of the end, when one is set.
CMainDlg::ExitHook& exitHook()
{
    static CMainDlg::ExitHook hook;
    return hook;
}

// Whether StartPolling starts its thread (tests run the cycles themselves).
std::atomic<bool> g_pollingThread{true};

// The crash report's path, fixed before any crash (a signal handler builds no text).
char g_crashPath[4096] = {};

// Writes a short report of the fatal signal and ends the process with it.
void crashFilter(int signal)
{
    const int fd = ::open(g_crashPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        char text[128];
        const int n = std::snprintf(text, sizeof text, "Brisel crash: signal %d, process %d\n", signal,
                                    static_cast<int>(::getpid()));
        if (n > 0 && ::write(fd, text, static_cast<std::size_t>(n)) < 0) {
            // Nothing more can be done in a dying process.
        }
        ::close(fd);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

// The workers end before the dialog's members go.
CMainDlg::~CMainDlg()
{
    StopWorkers();
    ReleaseAlertLogComInterface();
}

// The launch values and flags of the command line.
void CMainDlg::SetLaunchValues(const LaunchValues& values)
{
    m_strPrinterName = values.printerName;
    m_strPortName = values.portName;
    m_strModelName = values.modelName;
    m_strLang = values.lang;
    m_strServerName = values.serverName;
    m_strOEMName = values.oemName;
    m_bByUser = values.byUser;
    m_bWebTS = values.webTS;
    m_bNoLiveUpdate = values.noLiveUpdate;
}

// The engine's build flag and OEM name.
void CMainDlg::SetBuild(int isOem, const std::wstring& oemName)
{
    m_smFactory.SetIsOEM(isOem);
    m_smFactory.SetOEMName(oemName);
}

// The start-up sequence; the connection runs here for the driver, on a thread for the user.
void CMainDlg::OnInitDialog()
{
    SetRTL(m_strLang == L"AB" || m_strLang == L"HB" ? 1 : 0);
    setLayoutDirection(m_bRTL ? Qt::RightToLeft : Qt::LeftToRight);
    m_settingDlg.SetRTLLayout(m_bRTL);
    m_settingDlg.SetOEMName(m_strOEMName);
    int trusted = 0;
    m_smFactory.AddSetupSiteToTrustedZone(trusted);
    if (m_bWebTS == 1 && m_smFactory.GetIsOEM() == 0 && trusted)
        m_settingDlg.InitWebTroubleshootingOption();
    setWindowIcon(CTrayNotifyIcon::LoadSmallIcon(217));
    m_smFactory.SetLocalizedStringToControl(m_strLang);
    logLine(L"After calling SetLocalizedStringToControl");
    setWindowTitle(QString::fromStdWString(m_smFactory.Caption(SMCaption::WindowTitle)));
    logLine(L"After calling SetWindowText");
    InitializeBmpButton();
    logLine(L"After calling InitializeBmpButton");
    InitializeStaticCtrl();
    logLine(L"After calling InitializeStaticCtrl");
    SetPrinterImageExists(m_smFactory.CheckPrinterImageExisted());
    m_smFactory.SetUniversalDriverInstalled(m_bPrinterImageExists ? 0 : 1);
    logLine(L"After calling CheckPrinterImageExisted");
    LoadTrayIcons();
    CheckInstalledQVR();
    logLine(L"After calling CheckInstalledQVR");
    InitializeInputData();
    logLine(L"After calling InitializeInputData");
    if (m_bByUser == 1) {
        Control(1002)->setEnabled(false);
        PlaceDialogAtTaskbar();
        logLine(L"[%d]", 831);
        SetUIDialogActive();
        show();
        activateWindow();
        raise();
        StartConnectionThread();
        logLine(L"[%d]", 844);
        return;
    }
    InitializeConnection();
    logLine(L"After calling InitializeConnection ***********************");
    ConnectionSteps(false);
    if (m_bExited)
        return;
    m_bStartedJob = 1;
    SetTrayIcon(m_smFactory.GetStatusClass());
    if (m_smFactory.GetStatusClass() == 4) {
        SetUIDialogActive();
        show();
        activateWindow();
        raise();
        m_bShowOnNextError = 0;
    } else {
        hide();
        SetUIDialogNoActive();
        ShowTrayBalloon(m_smFactory.GetStatusClass(), 10);
        m_bTrayIconShown = 1;
        TrayNotifyIcon().ShowIcon();
    }
}

// Glintpad, the alert history, the picture, the trays, the settings, then the job thread.
void CMainDlg::ConnectionSteps(bool onThread)
{
    if (m_smFactory.IsInsatlledGlintpad(m_strModelName)) {
        m_bGlintpadInstalled = 1;
        if (m_bByUser == 0) {
            ExitProgram(0, 0);
            return;
        }
        RunOnGui([this] { Control(1002)->setEnabled(false); });
    } else {
        m_bGlintpadInstalled = 0;
    }
    if (SetAlertHistoryInitData() == 0)
        logLine(L"IN SetAlertHistoryInitData(), Wex is not installed.");
    // The picture the dialog paints is fetched where it is painted.
    if (m_smFactory.GetUniversalDriverInstalled() == 1)
        RunOnGui([this] { m_smFactory.GetPrinterImageFile(m_smFactory.GetNetworkType()); });
    // The trays are read here (on the connection thread of a user start), the window gets the rows.
    const ShownStatus shown = PolledStatus();
    const TrayReading trays = ReadTrayTable(true);
    RunOnGui([this, shown, trays] {
        m_shown = shown;
        ShowTonerLabels();
        ApplyTrayTable(trays, true);
    });
    logLine(L"After calling CheckTrayPaperSupport");
    RunOnGui([this] {
        m_settingDlg.SetCodeText(m_strLang);
        m_settingDlg.SetPrintingStatusText(m_smFactory.Caption(SMCaption::DisplayPrintingStatus));
        m_settingDlg.SetOkText(m_smFactory.Caption(SMCaption::OK));
        m_settingDlg.SetCancelText(m_smFactory.Caption(SMCaption::Cancel));
        m_settingDlg.SetOptionText(m_smFactory.Caption(SMCaption::SettingsOption));
        m_settingDlg.SetPrintingJobAlertText(m_smFactory.Caption(SMCaption::PrintingJobAlert));
        m_settingDlg.SetWebTroubleshootingText(m_smFactory.Caption(SMCaption::WebTroubleshooting));
        m_settingDlg.InitWhenPrinting();
        m_bWhenPrinting = m_settingDlg.GetIsProgress();
    });
    logLine(onThread ? L"After calling g_pMainDlg->m_pSettingDlg->GetIsProgress"
                     : L"After calling m_pSettingDlg->GetIsProgress");
    if (m_bWhenPrinting == 0 && m_bByUser == 0) {
        ExitProgram(1, 1);
        return;
    }
    StartPolling();
    logLine(L"After calling StartPolling");
    if (m_bWebTS == 1 && m_smFactory.GetIsOEM() == 0) {
        m_pWebTroubleshooting = std::make_unique<CWebTroubleshooting>();
        logLine(L"After calling new m_pWebTroubleshooting");
        if (m_nStatusClass == 4) {
            StartWebTroubleshootingThread();
            logLine(L"After calling StartWebTroubleshootingThread in OnInitDialog()");
        }
    }
}

// The user start's connection and late set-up, then the Alert Settings button again.
void CMainDlg::BriselStartThread()
{
    logLine(L">>>> BriselStartThread! <<<< \n\n");
    InitializeConnection();
    ConnectionSteps(true);
    if (m_bExited || m_bStop)
        return;
    if (m_bByUser == 0)
        m_bStartedJob = 1;
    if (m_smFactory.GetStatusClass() == 4) {
        m_bShowOnNextError = 0;
    } else if (m_bByUser == 0) {
        RunOnGui([this] {
            SetUIDialogNoActive();
            hide();
            ShowTrayBalloon(m_smFactory.GetStatusClass(), 10);
            m_bTrayIconShown = 1;
            TrayNotifyIcon().ShowIcon();
        });
        logLine(L"[%d]", 1230);
    }
    RunOnGui([this] { Control(1002)->setEnabled(true); });
}

// The job monitoring thread, once.
int CMainDlg::StartPolling()
{
    if (m_pollingThread.joinable())
        return 1;
    if (!g_pollingThread) {
        logLine(L"Start thread!");
        return 1;
    }
    m_bPollingRunning = true;
    m_pollingThread = std::thread([this] {
        JobStartDetectThread();
        m_bPollingRunning = false;
    });
    logLine(L"Start thread!");
    return 1;
}

// The connection thread of a user start.
int CMainDlg::StartConnectionThread()
{
    if (m_connectionThread.joinable())
        return 0;
    m_connectionThread = std::thread([this] { BriselStartThread(); });
    logLine(L"Start thread!");
    return 1;
}

// The job thread waits at its next cycle's top.
void CMainDlg::SuspendPolling()
{
    logLine(L"IN CMainDlg::SuspendPolling()");
    if (m_bPollingRunning) {
        m_bSuspended = true;
        logLine(L"Suspend thread!");
    }
    logLine(L"IN CMainDlg::SuspendPolling()");
}

// The job thread goes on.
void CMainDlg::ResumePolling()
{
    logLine(L"IN CMainDlg::ResumePolling()");
    if (m_bPollingRunning) {
        {
            std::lock_guard<std::mutex> l(m_workerLock);
            m_bSuspended = false;
        }
        m_workerWake.notify_all();
        logLine(L"Resume thread!");
    }
    logLine(L"IN CMainDlg::ResumePolling()");
}

// Sleep suspends the job thread, waking resumes it.
bool CMainDlg::OnPowerBroadcast(int event)
{
    logLine(L"IN CMainDlg::OnPowerBroadcast");
    if (event == PBT_APMSUSPEND) {
        logLine(L"IN CMainDlg::OnPowerBroadcast, PBT_APMSUSPEND");
        SuspendPolling();
    } else if (event == PBT_APMRESUMESUSPEND) {
        logLine(L"IN CMainDlg::OnPowerBroadcast, PBT_APMRESUMESUSPEND");
        ResumePolling();
    }
    return true;
}

// The suite is being removed.
void CMainDlg::OnWexUninstall()
{
    logLine(L"IN CMainDlg::OnWexUninstall");
    m_smFactory.Release();
    ReleaseAlertLogComInterface();
    m_settingDlg.ReadWhenPrinting();
    m_smFactory.SetIsWexInstalled(0);
    ExitProgram(0, 0);
}

// The window's end ends the process.
void CMainDlg::OnDestoryed()
{
    logLine(L"**************** Enter to OnDestoryed");
    if (m_bPollingRunning && StopWorkers())
        logLine(L"Job Thread terminated...\n");
    m_smFactory.DeleteReceivedXml();
    TrayNotifyIcon().RemoveIcon();
    m_bExited = true;
    if (exitHook())
        exitHook()(0);
    else
        std::_Exit(0);
}

// The common end of the program.
void CMainDlg::ExitProgram(int bLiveUpdate, int bRemoveTray)
{
    if (m_bExited.exchange(true))
        return;
    logLine(L"Entered Exit Program...\n");
    if (bLiveUpdate == 1) {
        if (m_smFactory.GetIsOEM() == 0 && m_bNoLiveUpdate == 0) {
            m_liveUpdate.SetLiveUpdateRegValue(std::wstring(m_strModelName), std::wstring(m_strPortName));
            m_liveUpdate.ExecLiveUpdate();
        }
        logLine(L"Invoked Live Update...\n");
    }
    if (bRemoveTray == 1)
        TrayNotifyIcon().RemoveIcon();
    m_smFactory.DeleteReceivedXml();
    std::error_code ec;
    if (!m_strWebTSFile.empty())
        std::filesystem::remove(plat::toUtf8(m_strWebTSFile), ec);
    m_bStop = true;
    m_workerWake.notify_all();
    if (exitHook()) {
        exitHook()(0);
        return;
    }
    // The workers are asked to stop and given a bound; the process ends whatever they do.
    if (std::this_thread::get_id() != m_pollingThread.get_id() &&
        std::this_thread::get_id() != m_connectionThread.get_id())
        StopWorkers(2000);
    // The quick end runs no destructors: the fetched files' folder goes here.
    RemoveFetchFolder();
    std::fflush(nullptr);
    std::_Exit(0);
}

// Whether StartPolling starts the thread.
void StatusMonitorWindow::SetPollingThreadForTests(bool start)
{
    g_pollingThread = start;
}

// The test's hook of the end.
void StatusMonitorWindow::SetExitHookForTests(ExitHook hook)
{
    exitHook() = std::move(hook);
}

// Stop flag, wake-up, then each worker joined within the bound (a worker that does not end is left
// to the process's end).
bool CMainDlg::StopWorkers(int boundMs)
{
    m_bStop = true;
    m_workerWake.notify_all();
    // A worker waiting for the GUI thread, which is about to wait for it, goes on at once.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        m_gui.Stop();
    if (m_pWebTroubleshooting)
        m_pWebTroubleshooting->StopWTSThread();
    bool ended = true;
    for (std::thread* worker : {&m_pollingThread, &m_connectionThread}) {
        if (!worker->joinable() || worker->get_id() == std::this_thread::get_id())
            continue;
        const std::uint64_t until = plat::tickMs() + static_cast<std::uint64_t>(boundMs);
        const bool polling = worker == &m_pollingThread;
        while (polling && m_bPollingRunning && plat::tickMs() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (polling && m_bPollingRunning) {
            worker->detach();
            ended = false;
            continue;
        }
        worker->join();
    }
    return ended;
}

// Slices of the clock's sleep, stopped by the stop flag.
bool CMainDlg::WorkerSleep(std::uint64_t ms)
{
    const std::shared_ptr<plat::Clock> clock = plat::currentClock();
    while (ms > 0 && !m_bStop) {
        const std::uint64_t step = ms < 100 ? ms : 100;
        clock->sleepMs(step);
        ms -= step;
    }
    return !m_bStop;
}

// The report's path in the process's folder, then the handler of the fatal signals.
void StatusMonitorWindow::InstallCrashFilter()
{
    const std::filesystem::path folder = FetchFolder();
    const std::string path =
        (folder.empty() ? std::filesystem::path(".") : folder).string() + "/BriselCrashDump.dmp";
    std::snprintf(g_crashPath, sizeof g_crashPath, "%s", path.c_str());
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::signal(s, crashFilter);
}

// A window close is the Cancel command.
void CMainDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnCloseDialog();
}

// Escape and Enter are the dialog's Cancel and OK: both close.
void CMainDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnCloseDialog();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A call on the GUI thread (at once when already there), waited for.
void CMainDlg::RunOnGui(std::function<void()> job)
{
    m_gui.Run(std::move(job));
}
