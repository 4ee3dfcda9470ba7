// The dialog between shown and the tray: the Close button, the tray icon's events and menu, the
// question of a start for another printer, and the no-activate style of a hidden window.
#include <QCoreApplication>
#include <QTimer>
#include <QWindow>

#include <atomic>

#include "CMainDlg.h"
#include "UiLog.h"
#include "controls/QVRMessageBox.h"
#include "statusmon/Logger.h"
#include "statusmonui/TrayAnimation.h"

namespace {

constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_TOPMOST = 0x40000;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The question's time for the user.
std::atomic<int> g_questionTimeoutMs{CMainDlg::kQuestionTimeoutMs};

} // namespace

namespace {

// The tray icon's rectangle when the tray tells it; else empty.
QRect trayArea(CTrayNotifyIcon& icon)
{
    return icon.TrayIcon() ? icon.TrayIcon()->geometry() : QRect();
}

} // namespace

// Whether the window keeps from taking the focus.
bool CMainDlg::IsNoActivate() const
{
    return windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

// The window may take the focus again; the style lines carry the caller's name.
void CMainDlg::ClearNoActivate(const wchar_t* caller)
{
    logLine(L"%ls : Current style = 0x%x.................", caller, IsNoActivate() ? 0x08000000 : 0);
    if (IsNoActivate()) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
        if (shown)
            show();
        logLine(L"%ls : New style = 0x%x.................", caller, IsNoActivate() ? 0x08000000 : 0);
    }
}

// The window may take the focus again.
void CMainDlg::SetUIDialogActive()
{
    RunOnGui([this] { ClearNoActivate(L"SetUIDialogActive"); });
}

// The window keeps from taking the focus.
void CMainDlg::SetUIDialogNoActive()
{
    RunOnGui([this] {
        logLine(L"SetUIDialogNoActive : Current style = 0x%x.................",
                IsNoActivate() ? 0x08000000 : 0);
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
        if (shown)
            show();
        logLine(L"SetUIDialogNoActive : New style = 0x%x.................", IsNoActivate() ? 0x08000000 : 0);
    });
}

// From the tray to the shown dialog; only the first call takes the foreground.
void CMainDlg::SwitchUIModeToDialog()
{
    logLine(L"IN SwitchUIModeToDialog");
    if (m_bTrayIconShown == 1)
        TrayNotifyIcon().HideIcon();
    SetUIDialogActive();
    RunOnGui([this] {
        showNormal();
        if (m_bActivatedOnce == 0) {
            raise();
            activateWindow();
            m_bActivatedOnce = 1;
        }
    });
}

// The tray icon with the class's balloon of the current status; the menu texts in every case.
void CMainDlg::ShowTrayBalloon(int statusClass, int timeoutSeconds)
{
    int icon = 0;
    int kind = CTrayNotifyIcon::kNone;
    switch (statusClass) {
    case 0:
    case 4:
        icon = 216;
        kind = CTrayNotifyIcon::kError;
        break;
    case 1:
        icon = 217;
        kind = CTrayNotifyIcon::kInformation;
        break;
    case 2:
        icon = 215;
        kind = CTrayNotifyIcon::kWarning;
        break;
    default:
        break;
    }
    const QString title = QString::fromStdWString(m_smFactory.Caption(SMCaption::WindowTitle));
    // The balloon tells the status the window shows.
    const QString text = QString::fromStdWString(m_smFactory.GetLocalizedStatus());
    if (icon != 0)
        TrayNotifyIcon().AddIconWithBalloon(this, 218, title, text, title, timeoutSeconds * 1000, kind,
                                            CTrayNotifyIcon::LoadSmallIcon(icon),
                                            CTrayNotifyIcon::kCallbackMessage, 0, true);
    RunOnGui([this] { LoadTrayIcons(); });
    TrayNotifyIcon().RenameMenuItem(0, title);
    TrayNotifyIcon().RenameMenuItem(2, QString::fromStdWString(m_smFactory.Caption(SMCaption::Exit)));
}

// Tests shorten the question's time.
void StatusMonitorWindow::SetQuestionTimeoutForTests(int ms)
{
    g_questionTimeoutMs = ms;
}

// Both starts come from the user and no job is followed: only then is the user asked.
bool CMainDlg::TrayProcAsksTheUser(unsigned wParam) const
{
    return !m_bQuestionOpen && wParam != 0 && m_bByUser == 1 && m_bStartedJob != 1;
}

// The question of a start for another printer, answered on the GUI thread.
unsigned CMainDlg::OnTrayProc(unsigned wParam)
{
    logLine(L"IN CMainDlg::OnTrayProc");
    if (m_bQuestionOpen) {
        raise();
        activateWindow();
        return 3;
    }
    const std::wstring caption = m_smFactory.Caption(SMCaption::PrinterStatus);
    if (wParam != 0 && m_bByUser == 1 && m_bStartedJob != 1) {
        m_bQuestionOpen = true;
        logLine(L"OnTrayProc()  TRUE == bByUser ");
        QVRMessageBox box(this, caption, m_smFactory.Caption(SMCaption::ChangeMonitoredPrinter),
                          MB_YESNO | MB_ICONQUESTION | MB_TOPMOST, {});
        // Nobody answering in time keeps this monitor, as No does; the new start waits no longer.
        QTimer::singleShot(g_questionTimeoutMs.load(), &box, [&box] {
            logLine(L"OnTrayProc: the question was not answered in time");
            if (QAbstractButton* no = box.ButtonFor(IDNO))
                no->click();
        });
        const int answer = box.DoModal();
        if (answer == IDYES) {
            // This monitor is the one asked; it closes (the Cancel command) once its answer is away.
            QTimer::singleShot(200, this, [this] { OnCloseDialog(); });
            logLine(L"OUT CMainDlg::OnTrayProc YES iMsgResult = % d  ", answer);
            m_bQuestionOpen = false;
            return 2;
        }
        SwitchUIModeToDialog();
        logLine(L"OUT CMainDlg::OnTrayProc NO iMsgResult = % d", answer);
        m_bQuestionOpen = false;
        return 1;
    }
    m_bQuestionOpen = true;
    SwitchUIModeToDialog();
    QVRMessageBox box(this, caption, m_smFactory.Caption(SMCaption::OtherPrinterMonitored),
                      MB_ICONINFORMATION | MB_TOPMOST, {});
    box.DoModal();
    m_bQuestionOpen = false;
    return 1;
}

// The icon's callback: its own handling, then the balloon's end or click.
void CMainDlg::OnTrayNotify(unsigned wParam, unsigned lParam)
{
    TrayNotifyIcon().HandleTrayMessage(wParam, lParam);
    if (lParam == CTrayNotifyIcon::NIN_BALLOONTIMEOUT) {
        m_bBalloonTimedOut = 1;
        m_bBalloonClicked = 0;
    } else if (lParam == CTrayNotifyIcon::NIN_BALLOONUSERCLICK) {
        m_bBalloonClicked = 1;
        m_bBalloonTimedOut = 0;
        SwitchUIModeToDialog();
    }
}

// Menu item 32775: the dialog back from the tray.
void CMainDlg::OnShowFromTray()
{
    m_bBalloonTimedOut = 0;
    m_bBalloonClicked = 0;
    AnimateFromTray(this, trayArea(TrayNotifyIcon()));
    SetUIDialogActive();
    show();
    TrayNotifyIcon().HideIcon();
    if (isMinimized())
        showNormal();
    else
        raise();
    activateWindow();
}

// Menu item 32778: live update unless OEM or "NoLiveUpdate", the icon removed, the loop ends.
void CMainDlg::OnExitFromTray()
{
    if (m_smFactory.GetIsOEM() == 0 && m_bNoLiveUpdate == 0) {
        m_liveUpdate.SetLiveUpdateRegValue(std::wstring(m_strModelName), std::wstring(m_strPortName));
        m_liveUpdate.ExecLiveUpdate();
    }
    TrayNotifyIcon().RemoveIcon();
    StopWorkers(2000);
    hide();
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
}

// The Close button: the end, or the tray while a job is followed.
void CMainDlg::OnCloseDialog()
{
    m_bClosedByUser = 1;
    m_bBalloonTimedOut = 0;
    m_bBalloonClicked = 0;
    if (m_bByUser == 1) {
        if (m_bStartedJob == 0) {
            ExitProgram(1, 1);
            return;
        }
        AnimateToTray(this, trayArea(TrayNotifyIcon()));
        hide();
        SetUIDialogNoActive();
        if (m_bTrayIconShown == 0) {
            ShowTrayBalloon(m_smFactory.GetRefreshed() == 0 ? 1 : m_smFactory.GetStatusClass(), 10);
            m_bTrayIconShown = 1;
        }
        TrayNotifyIcon().ShowIcon();
        return;
    }
    logLine(L"m_bStartedJob:%d, m_pSMFactory->GetIsOffline():%d", m_bStartedJob.load(),
            m_smFactory.GetIsDisconnected());
    if (m_bStartedJob == 0 || m_smFactory.GetIsDisconnected() == 1) {
        ExitProgram(0, 1);
        return;
    }
    AnimateToTray(this, trayArea(TrayNotifyIcon()));
    hide();
    if (m_bTrayIconShown == 0) {
        ShowTrayBalloon(m_smFactory.GetStatusClass(), 3);
        m_bTrayIconShown = 1;
    }
    TrayNotifyIcon().ShowIcon();
}

// Brought forward for a later start: the style lines, then the window restored in front.
void CMainDlg::Activate()
{
    RunOnGui([this] {
        ClearNoActivate(L"_tWinMain");
        logLine(L"Run Old Instance.");
        showNormal();
        raise();
        activateWindow();
    });
}
