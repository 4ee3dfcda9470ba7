// The main dialog's status presentation: what each status class shows (status icon, tray icon,
// balloon kind, guide caption), the status line, the connected, disconnected and please-wait
// states, and the change test of the job-watch thread.
#include "CMainDlg.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "statusmon/Logger.h"
#include "statusmonui/TextLines.h"

namespace {

// Wide text as Qt's.
QString qt(const std::wstring& text)
{
    return QString::fromStdString(plat::toUtf8(text));
}

} // namespace

// "User's Guide" for the OSSIN build, "Troubleshooting" for every other.
std::wstring CMainDlg::GuideCaptionByOem() const
{
    return m_strOEMName == L"OSSIN" ? m_smFactory.Caption(SMCaption::UsersGuide)
                                    : m_smFactory.Caption(SMCaption::Troubleshooting);
}

// The guide button's text.
void CMainDlg::SetGuideCaption(const std::wstring& caption)
{
    if (auto* guide = static_cast<CBmpBtn*>(Control(1000))) {
        guide->setText(qt(caption));
        guide->SetText(caption);
    }
}

// The tray icon and guide caption by class; other classes change nothing.
bool CMainDlg::SetTrayIcon(int statusClass)
{
    m_gui.Run([this, statusClass] {
        int icon = -1;
        std::wstring caption;
        if (statusClass == 1) {
            icon = 0;
            caption = m_smFactory.Caption(SMCaption::UsersGuide);
        } else if (statusClass == 2) {
            icon = 1;
            caption = GuideCaptionByOem();
        } else if (statusClass == 0 || statusClass == 4) {
            icon = 2;
            caption = GuideCaptionByOem();
        }
        if (icon < 0)
            return;
        TrayNotifyIcon().ChangeIcon(m_trayIcons[icon]);
        SetGuideCaption(caption);
    });
    return true;
}

// Information, warning or error by class, 10 seconds; other classes show none.
void CMainDlg::ShowBalloon(const QString& text, const QString& title, int statusClass)
{
    int kind = -1;
    if (statusClass == 1)
        kind = CTrayNotifyIcon::kInformation;
    else if (statusClass == 2)
        kind = CTrayNotifyIcon::kWarning;
    else if (statusClass == 0 || statusClass == 4)
        kind = CTrayNotifyIcon::kError;
    if (kind >= 0)
        TrayNotifyIcon().UpdateBalloon(text, title, kind, 10000, {}, true);
}

// Normal, warning, error.
void CMainDlg::LoadTrayIcons()
{
    m_trayIcons[0] = CTrayNotifyIcon::LoadSmallIcon(217);
    m_trayIcons[1] = CTrayNotifyIcon::LoadSmallIcon(215);
    m_trayIcons[2] = CTrayNotifyIcon::LoadSmallIcon(216);
}

// Split at 70 (35 for KR, CP, CT); two lines only for a translated message.
void CMainDlg::PlaceStatusLine()
{
    PlaceStatusText(m_smFactory.GetLocalizedStatus());
}

// The rule of the status line for a text.
void CMainDlg::PlaceStatusText(const std::wstring& message)
{
    auto* line = static_cast<CTransparentLabel*>(Control(1004));
    if (!line)
        return;
    std::wstring lines;
    const int split = SplitTextInTwoLines(lines, message, IsRegionKrCpCt(m_strLang) ? 35 : 70, 0);
    if (split && m_smFactory.GetTranslated() == 1) {
        line->setGeometry(QRect(client(62, 12), QSize(420, 26)));
        line->SetText(qt(lines).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    } else {
        line->setGeometry(QRect(client(62, 20), QSize(420, 13)));
        line->SetText(qt(message));
    }
    line->show();
}

// The toner labels set; the toner, picture and status-icon areas painted again.
void CMainDlg::InvalidateStatusAreas()
{
    ShowTonerLabels();
    for (const QRect& r : {QRect(247, 102, 173, 89), QRect(14, 68, 184, 144), QRect(32, 14, 24, 24)})
        update(r.translated(BORDER_W, CAPTION_H));
}

// The toner labels and the note hidden, order supplies disabled.
void CMainDlg::HideTonerControls()
{
    for (int id = 1008; id <= 1016; ++id)
        if (QWidget* w = Control(id))
            w->hide();
    if (QWidget* order = Control(1001))
        order->setEnabled(false);
}

// The toner levels, the printing flag and whether the status shows the levels.
CMainDlg::ShownStatus CMainDlg::PolledStatus() const
{
    ShownStatus shown;
    const std::uint8_t* levels = m_smFactory.GetTonerLevels();
    std::copy(levels, levels + 4, shown.toner.begin());
    shown.printing = m_smFactory.IsJobPrinting() != 0;
    shown.showTonerLevel = m_smFactory.GetShowTonerLevel();
    return shown;
}

// The copy goes with the call, so the window paints it whenever the call runs.
void CMainDlg::ShowPolledStatus()
{
    const ShownStatus shown = PolledStatus();
    RunOnGui([this, shown] {
        m_shown = shown;
        InvalidateStatusAreas();
    });
}

// Five seconds, the re-poll and the trays read here, then the class, toners, tray icon, status line
// and paper table on the window.
void CMainDlg::ShowConnectedPortStatus()
{
    plat::currentClock()->sleepMs(5000);
    m_gui.Run([this] {
        m_smFactory.SetIsDisconnected(0);
        m_bConnectedShown = true;
    });
    if (!m_smFactory.RefreshPortStatus(m_stModelInfo)) {
        Logger::Instance()->WriteUserLog(L"Refresh was failed to get status.");
        return;
    }
    const ShownStatus shown = PolledStatus();
    const TrayReading trays = ReadTrayTable(true);
    m_gui.Run([this, shown, trays] {
        m_shown = shown;
        m_nStatusClass = m_smFactory.GetStatusClass();
        m_nTonerKind = StatusEngine::GetDeviceKindFromXml();
        const int shown = m_nTonerKind == 1 ? 4 : m_nTonerKind == 2 ? 1 : 0;
        for (int i = 0; i < shown; ++i) {
            Control(1008 + i)->show();
            Control(1012 + i)->show();
        }
        SetTrayIcon(m_nStatusClass);
        InvalidateStatusAreas();
        PlaceStatusLine();
        Control(1016)->show();
        Control(1001)->setEnabled(true);
        ApplyTrayTable(trays, true);
        Logger::Instance()->WriteUserLog(L"Connected port status...");
    });
}

// Offline: the port message, the error icon, the toners hidden, the table emptied once.
void CMainDlg::ShowDisconnectedPortStatus()
{
    m_gui.Run([this] {
        m_smFactory.DeleteReceivedXml();
        m_smFactory.SetIsDisconnected(1);
        m_nStatusClass = 0;
        m_bStartedJob = 0;
        m_smFactory.SetStatusText(L"Offline");
        SetGuideCaption(GuideCaptionByOem());
        SetTrayIcon(0);
        InvalidateStatusAreas();
        static_cast<CTransparentLabel*>(Control(1004))
            ->SetText(qt(m_smFactory.Caption(SMCaption::PortNotConnected)));
        HideTonerControls();
        if (m_bConnectedShown) {
            m_bConnectedShown = false;
            CheckTrayPaperSupport();
        }
        Logger::Instance()->WriteUserLog(L"Disconnected port status...");
    });
}

// Class 1 with "Please wait...", the toners hidden.
void CMainDlg::SetPleaseWaitLocalization()
{
    m_gui.Run([this] {
        Logger::Instance()->WriteUserLog(L"SetPleaseWaitLocalization");
        m_nStatusClass = 1;
        m_bStartedJob = 0;
        m_smFactory.SetStatusText(L"Please wait...");
        SetGuideCaption(GuideCaptionByOem());
        SetTrayIcon(1);
        InvalidateStatusAreas();
        static_cast<CTransparentLabel*>(Control(1004))
            ->SetText(qt(m_smFactory.Caption(SMCaption::PleaseWait)));
        HideTonerControls();
        Logger::Instance()->WriteUserLog(L"SetPleaseWaitLocalization() End");
    });
}

// The first text is a change; then the text, or the toners by kind (four for colour, else black).
bool CMainDlg::IsStatusChanged(const std::wstring& statusText)
{
    if (!m_bStatusSeen || statusText != m_lastStatusText) {
        m_bStatusSeen = true;
        m_lastStatusText = statusText;
        return true;
    }
    const std::uint8_t* levels = m_smFactory.GetTonerLevels();
    const int compared = m_nTonerKind == 1 ? 4 : 1;
    if (std::equal(levels, levels + compared, m_lastToner))
        return false;
    std::copy(levels, levels + compared, m_lastToner);
    return true;
}
