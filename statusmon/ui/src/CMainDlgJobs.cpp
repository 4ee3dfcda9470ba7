// The job monitoring thread: a cycle at least once a second that polls the port's job table and
// status and turns the engine's job flags into captions, balloons, pop-ups, alerts and the end.
#include "CMainDlg.h"
#include "UiLog.h"
#include "plat/clock.h"
#include "statusmon/Logger.h"

// Cycles until the stop; a suspended thread waits at the cycle's top. The scheduler's job events
// cut the second's wait short; without them the thread polls once a second.
void CMainDlg::JobStartDetectThread()
{
    logLine(L">>>> JobStartDetectThread function called! <<<< \n\n");
    SpoolerWatch watch;
    if (!watch.Subscribe())
        logLine(L"find first fail(%d)", watch.LastError());
    while (!m_bStop) {
        {
            std::unique_lock<std::mutex> l(m_workerLock);
            m_workerWake.wait(l, [this] { return !m_bSuspended || m_bStop; });
        }
        if (m_bStop)
            break;
        if (!watch.Subscribed() && !watch.Subscribe())
            logLine(L"printer can not open(%d)", watch.LastError());
        const WakeUp wake = WaitForJobChange(watch);
        if (wake == WakeUp::Stop)
            break;
        if (wake == WakeUp::Work)
            JobCycle();
    }
}

// At most a second, cut short by a job event; a lost subscription is taken again after 200 ms and
// that cycle's work is skipped.
CMainDlg::WakeUp CMainDlg::WaitForJobChange(SpoolerWatch& watch)
{
    constexpr std::uint64_t kStepMs = 200;
    for (std::uint64_t waited = 0; waited < 1000; waited += kStepMs) {
        if (!WorkerSleep(kStepMs))
            return WakeUp::Stop;
        if (!watch.Subscribed())
            continue;
        const SpoolerWatch::Check check = watch.Poll();
        if (check == SpoolerWatch::Check::Changed)
            break;
        if (check == SpoolerWatch::Check::Lost) {
            logLine(L"find next error(%d)", watch.LastError());
            if (!WorkerSleep(200))
                return WakeUp::Stop;
            if (!watch.Subscribe())
                logLine(L"printer can not open(%d)", watch.LastError());
            return WakeUp::Skip;
        }
    }
    return WakeUp::Work;
}

// One cycle: the balloon traces, the Glintpad check, then the mode's cycle.
void CMainDlg::JobCycle()
{
    logLine(L"JOB IS BEENING MONITORED...");
    logLine(TrayNotifyIcon().IsBalloonClicked() ? L"Balloon is clicked" : L"Balloon is NOT clicked");
    logLine(TrayNotifyIcon().IsBalloonClosed() ? L"Balloon is closed" : L"Balloon is NOT closed");
    GlintpadStep();
    if (m_bByUser == 1)
        UserCycle();
    else
        DriverCycle();
}

// While Glintpad was there at start: its removal turns "WhenPrinting" on and enables the button.
void CMainDlg::GlintpadStep()
{
    if (m_bGlintpadInstalled != 1) {
        logLine(L"Glintpad is not installed!");
        return;
    }
    if (!m_smFactory.IsInsatlledGlintpad(m_strModelName)) {
        m_bGlintpadInstalled = 0;
        RunOnGui([this] {
            m_settingDlg.SetIsProgress(1);
            m_settingDlg.SaveWhenPrinting();
            if (m_smFactory.GetIsWexInstalled() == 1)
                m_settingDlg.SaveAlertSettingsByOem();
            Control(1002)->setEnabled(true);
        });
        logLine(L"Glintpad has been removed!");
    } else {
        RunOnGui([this] { Control(1002)->setEnabled(false); });
    }
}

// The tray walk (a network printer's SNMP, which may wait out time-outs) stays on this thread; the
// window gets copies of the status and the rows and redraws the table when a row changed.
void CMainDlg::HandOverPoll()
{
    const TrayReading trays = ReadTrayTable(false);
    const ShownStatus shown = PolledStatus();
    RunOnGui([this, trays, shown] {
        m_shown = shown;
        InvalidateStatusAreas();
        ApplyTrayTable(trays, false);
    });
}

// The status line placed by its rule with the text.
void CMainDlg::ShowJobText(const std::wstring& text)
{
    RunOnGui([this, text] { PlaceStatusText(text); });
}

// A job caption placed by the status-line rule.
void CMainDlg::ShowJobCaption(SMCaption caption)
{
    ShowJobText(m_smFactory.Caption(caption));
}

// A job caption as the status line's text, the line not moved.
void CMainDlg::SetJobCaption(SMCaption caption)
{
    const std::wstring text = m_smFactory.Caption(caption);
    RunOnGui([this, text] {
        static_cast<CTransparentLabel*>(Control(1004))->SetText(QString::fromStdWString(text));
    });
}

// The toner and status-icon rectangles painted again.
void CMainDlg::RefreshPictures()
{
    RunOnGui([this] { InvalidateStatusAreas(); });
}

// The status-icon rectangle painted again.
void CMainDlg::RefreshStatusIcon()
{
    RunOnGui([this] { update(QRect(client(32, 14), client(56, 38))); });
}

// The dialog's class and its tray icon.
void CMainDlg::TakeClass(int statusClass)
{
    m_nStatusClass = statusClass;
    RunOnGui([this, statusClass] { SetTrayIcon(statusClass); });
}

// A job balloon: the caption with the title, class 1.
void CMainDlg::JobBalloon(SMCaption caption)
{
    const QString text = QString::fromStdWString(m_smFactory.Caption(caption));
    const QString title = QString::fromStdWString(m_smFactory.Caption(SMCaption::WindowTitle));
    RunOnGui([this, text, title] { ShowBalloon(text, title, 1); });
}

// Hidden before the end.
void CMainDlg::HideDialog()
{
    RunOnGui([this] { hide(); });
}

// Up to ten seconds for a further job: the job table is polled again each second (without a poll
// nothing read could change), and a job preparing or printing there is a further job.
bool CMainDlg::MultipleJobsWait()
{
    if (m_smFactory.GetIsMultipleJobs() == 1)
        return true;
    for (int i = 0; i < 10; ++i) {
        if (!WorkerSleep(1000))
            return false;
        if (m_smFactory.StartJobMonitoring(m_stModelInfo) == 1 &&
            (m_smFactory.GetIsMultipleJobs() == 1 || m_smFactory.GetIsPreparing() == 1 ||
             m_smFactory.GetIsPrinting() == 1))
            return true;
    }
    return false;
}

// The alert of an error (kind by the toner flag) or a warning, with the mode's trace.
void CMainDlg::AlertOfCycle(bool error, bool userMode)
{
    const bool toner = m_smFactory.GetLowTonerStatus() == 1;
    SetAlertHistoyLogData(toner ? 0 : 1);
    if (error)
        logLine(toner ? (userMode ? L"Get status level is Error -> Alert Toner. by User mode"
                                  : L"Get status level is Error -> Alert Toner.")
                      : (userMode ? L"Get status level is Error -> Alert Device. by User mode"
                                  : L"Get status level is Error -> Alert Device."));
    else
        logLine(toner ? (userMode ? L"Get status level is Warning -> Alert Toner. by User mode"
                                  : L"Get status level is Warning -> Alert Toner.")
                      : (userMode ? L"Get status level is Waring -> Alert Device. by User mode"
                                  : L"Get status level is Warning -> Alert Device."));
}

// Web troubleshooting's start at an error (maker's build, "WEBTS").
void CMainDlg::StartWebTroubleshootingIfError()
{
    if (m_bWebTS == 1 && m_smFactory.GetIsOEM() == 0 && m_bWebTSStarted == 0) {
        StartWebTroubleshootingThread();
        logLine(L"After calling StartWebTroubleshootingThread in JobThread()");
    }
}

// The guide button after an error message in web-troubleshooting mode.
void CMainDlg::GuideButtonAfterError()
{
    if (m_bWebTS == 1)
        SetGuideButtonByWebTS();
}

// A printer offline in the last poll but answering now: the connected state.
void CMainDlg::OfflineStep(const wchar_t* trace)
{
    if (m_smFactory.GetPwrnapMode() == 0 && m_smFactory.GetIsDisconnected() == 1) {
        logLine(trace);
        ShowConnectedPortStatus();
        m_bStartedJob = 0;
        WorkerSleep(5000);
    }
}

// A job pending in the spooler while preparing; true when the cycle ends here.
bool CMainDlg::PendingStep()
{
    if (m_smFactory.GetIsSpoolerPending() != 1 || m_smFactory.GetIsDisconnected() != 0 ||
        m_smFactory.GetIsPreparing() != 1)
        return false;
    if (IsStatusChanged(m_smFactory.Caption(SMCaption::JobPending))) {
        TakeClass(4);
        RefreshStatusIcon();
        if (m_bClosedByUser == 0)
            SwitchUIModeToDialog();
        SetJobCaption(SMCaption::JobPending);
    }
    return true;
}

// The driver's cycle: the poll, no job, offline, accounting, trays, pending, then by class.
void CMainDlg::DriverCycle()
{
    if (m_smFactory.StartJobMonitoring(m_stModelInfo) == 0) {
        ShowDisconnectedPortStatus();
        if (m_bClosedByUser == 0)
            SwitchUIModeToDialog();
        logLine(L"Failed to StartJobMonitoring in JobDectectedThread...");
        return;
    }
    if (m_smFactory.GetIsNoJob() == 1) {
        logLine(L"There is no job, therefore it is terminated automatically.");
        ExitProgram(0, 1);
        return;
    }
    OfflineStep(L"Printer Status is offline by driver mode. Change as online.");
    if (m_smFactory.GetIsJobAccountErrorEnd() == 1) {
        logLine(L"BY Driver JAC ERROR");
        TakeClass(4);
        RefreshStatusIcon();
        ShowJobCaption(SMCaption::JobAccountingFailed);
        if (m_bClosedByUser == 0)
            SwitchUIModeToDialog();
        WorkerSleep(10000);
        ExitProgram(1, 1);
        return;
    }
    HandOverPoll();
    if (PendingStep())
        return;
    if (m_smFactory.GetStatusClass() == 4)
        DriverErrorCycle();
    else
        DriverNonErrorCycle();
}

// A driver-mode job's end: the cancelled caption and, without a further job within 10 s, the end;
// or the completed caption and the end 10 s later. True when the program ended.
bool CMainDlg::DriverCompletion()
{
    TakeClass(1);
    RefreshPictures();
    const bool cancelled = m_smFactory.GetIsCancel() == 1;
    const SMCaption caption = cancelled ? SMCaption::CanceledByOperator : SMCaption::Completed;
    if (cancelled)
        m_smFactory.SetIsCancel(0);
    ShowJobCaption(caption);
    JobBalloon(caption);
    WorkerSleep(cancelled ? 3000 : 10000);
    if (cancelled && MultipleJobsWait())
        return false;
    HideDialog();
    m_smFactory.BlockBalloonOnWex(0);
    ExitProgram(1, 1);
    return true;
}

// The driver's error cycle: alert, a completion inside the error, the job state, the message, the pop-up.
void CMainDlg::DriverErrorCycle()
{
    AlertOfCycle(true, false);
    StartWebTroubleshootingIfError();
    if (m_smFactory.GetIsCompleted() == 1 && m_bStartedJob == 1 && m_bPrintingSeen == 1) {
        m_bStartedJob = 0;
        m_bPrintingSeen = 0;
        if (DriverCompletion())
            return;
    }
    if (m_smFactory.GetIsPreparing() == 1) {
        m_bStartedJob = 1;
        m_bPrintingSeen = 0;
    } else if (m_smFactory.GetIsPrinting() == 1) {
        m_bStartedJob = 1;
        m_bPrintingSeen = 1;
    }
    if (IsStatusChanged(m_smFactory.GetLocalizedStatus())) {
        TakeClass(4);
        RefreshPictures();
        ShowJobText(m_smFactory.GetLocalizedStatus());
        GuideButtonAfterError();
    }
    if (m_bClosedByUser == 0) {
        SwitchUIModeToDialog();
    } else if (m_bShowOnNextError == 1) {
        SwitchUIModeToDialog();
        m_bClosedByUser = 0;
    }
    m_bShowOnNextError = 0;
}

// The driver's warning or informational cycle: completion, preparing, printing, or the status.
void CMainDlg::DriverNonErrorCycle()
{
    m_bShowOnNextError = 1;
    if (m_smFactory.GetStatusClass() == 2) {
        AlertOfCycle(false, false);
        if (m_smFactory.GetLowTonerStatus() == 1 && TonerLowReminder())
            SwitchUIModeToDialog();
    }
    RefreshPictures();
    const bool deviceBusy = m_smFactory.IsJobPrinting() != 0;
    if (m_smFactory.GetIsCompleted() == 1 && m_bStartedJob == 1 && m_bPrintingSeen == 1 && !deviceBusy) {
        m_bStartedJob = 0;
        m_bPrintingSeen = 0;
        if (!IsStatusChanged(m_smFactory.Caption(SMCaption::Completed)))
            return;
        DriverCompletion();
        return;
    }
    if (m_smFactory.GetIsPreparing() == 1 && !deviceBusy) {
        m_bStartedJob = 1;
        m_bPrintingSeen = 0;
        if (IsStatusChanged(m_smFactory.Caption(SMCaption::Preparing))) {
            m_smFactory.BlockBalloonOnWex(1);
            TakeClass(1);
            RefreshPictures();
            ShowJobCaption(SMCaption::Preparing);
            if (!TrayNotifyIcon().IsBalloonClosed() && m_bClosedByUser != 1)
                JobBalloon(SMCaption::Preparing);
        }
        return;
    }
    if (m_smFactory.GetIsPrinting() == 1 && m_smFactory.GetIgnorePrintingStatus() == 0 && !deviceBusy) {
        m_bStartedJob = 1;
        m_bPrintingSeen = 1;
        if (IsStatusChanged(m_smFactory.Caption(SMCaption::Printing))) {
            TakeClass(1);
            RefreshPictures();
            ShowJobCaption(SMCaption::Printing);
            if (!TrayNotifyIcon().IsBalloonClosed() && m_bClosedByUser != 1)
                JobBalloon(SMCaption::Printing);
        }
        return;
    }
    if (m_smFactory.GetIsCompleted() == 1 && m_smFactory.GetIsPreparing() == 0) {
        HideDialog();
        m_smFactory.BlockBalloonOnWex(0);
        ExitProgram(1, 1);
        return;
    }
    m_bStartedJob = 0;
    if (IsStatusChanged(m_smFactory.GetLocalizedStatus())) {
        TakeClass(m_smFactory.GetStatusClass());
        RefreshPictures();
        ShowJobText(m_smFactory.GetLocalizedStatus());
    }
}

// The user's cycle: the same polls; errors stay in the tray, a job's end ends only a closed dialog.
void CMainDlg::UserCycle()
{
    if (m_smFactory.StartJobMonitoring(m_stModelInfo) == 0) {
        ShowDisconnectedPortStatus();
        if (m_bClosedByUser != 1)
            SwitchUIModeToDialog();
        logLine(L"Failed to StartJobMonitoring in JobDectectedThread...");
        return;
    }
    HandOverPoll();
    OfflineStep(L"Printer Status is offline by user mode. Change as online.");
    if (m_smFactory.GetIsJobAccountErrorEnd() == 1) {
        TakeClass(4);
        RefreshStatusIcon();
        ShowJobCaption(SMCaption::JobAccountingFailed);
        m_bStartedJob = 0;
        WorkerSleep(10000);
        ExitProgram(1, 1);
        return;
    }
    if (PendingStep())
        return;
    if (m_smFactory.GetStatusClass() == 4) {
        AlertOfCycle(true, true);
        StartWebTroubleshootingIfError();
        if (IsStatusChanged(m_smFactory.GetLocalizedStatus())) {
            TakeClass(4);
            RefreshPictures();
            ShowJobText(m_smFactory.GetLocalizedStatus());
        }
        return;
    }
    if (m_smFactory.GetStatusClass() == 2) {
        AlertOfCycle(false, true);
        if (m_smFactory.GetLowTonerStatus() == 1 && TonerLowReminder())
            SwitchUIModeToDialog();
    }
    const bool deviceBusy = m_smFactory.IsJobPrinting() != 0;
    if (m_smFactory.GetIsCompleted() == 1 && m_bStartedJob == 1 && m_bPrintingSeen == 1 && !deviceBusy) {
        UserCompletion();
        return;
    }
    if (m_smFactory.GetIsPreparing() == 1 && !deviceBusy) {
        m_bStartedJob = 1;
        m_bPrintingSeen = 0;
        m_nStatusClass = 1;
        if (IsStatusChanged(m_smFactory.Caption(SMCaption::Preparing))) {
            RefreshPictures();
            SetJobCaption(SMCaption::Preparing);
        }
        if (m_bClosedByUser != 1)
            RunOnGui([this] { SetTrayIcon(1); });
        return;
    }
    if (m_smFactory.GetIsPrinting() == 1 && m_smFactory.GetIgnorePrintingStatus() == 0 && !deviceBusy) {
        m_bStartedJob = 1;
        m_bPrintingSeen = 1;
        m_nStatusClass = 1;
        if (IsStatusChanged(m_smFactory.Caption(SMCaption::Printing))) {
            RefreshPictures();
            SetJobCaption(SMCaption::Printing);
        }
        if (m_bClosedByUser != 1)
            RunOnGui([this] { SetTrayIcon(1); });
        return;
    }
    m_bStartedJob = 0;
    if (IsStatusChanged(m_smFactory.GetLocalizedStatus())) {
        TakeClass(m_smFactory.GetStatusClass());
        RefreshPictures();
        ShowJobText(m_smFactory.GetLocalizedStatus());
    }
}

// A user-mode job's end: live update at once (not OEM), the caption, and the end of a closed dialog.
void CMainDlg::UserCompletion()
{
    m_bStartedJob = 0;
    m_bPrintingSeen = 0;
    m_nStatusClass = 1;
    if (m_smFactory.GetIsOEM() == 0) {
        m_liveUpdate.SetLiveUpdateRegValue(std::wstring(m_strModelName), std::wstring(m_strPortName));
        m_liveUpdate.ExecLiveUpdate();
    }
    const SMCaption caption =
        m_smFactory.GetIsCancel() == 1 ? SMCaption::CanceledByOperator : SMCaption::Completed;
    if (IsStatusChanged(m_smFactory.Caption(caption))) {
        RefreshPictures();
        SetJobCaption(caption);
    }
    if (m_bClosedByUser == 1) {
        RunOnGui([this] { SetTrayIcon(1); });
        JobBalloon(caption);
        WorkerSleep(10000);
        ExitProgram(0, 1);
        return;
    }
    SetJobCaption(caption);
    WorkerSleep(5000);
}
