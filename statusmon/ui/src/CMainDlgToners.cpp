// The main dialog's toner gauges (one per toner of a colour device, black alone on a mono one) with
// their names and percentages, and the toner-low reminder that brings the dialog back at most once
// every ten hours.
#include <QPainter>

#include "CMainDlg.h"
#include "plat/clock.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "statusmon/Logger.h"

namespace {

// The gauges' colours: black, cyan, magenta, yellow.
const QColor kGauge[4] = {QColor(0, 0, 0), QColor(31, 150, 213), QColor(211, 20, 119), QColor(244, 176, 29)};
// The label rows' y: black, cyan, magenta, yellow.
constexpr int kRowY[4] = {109, 130, 151, 172};
// The system's text flags of the percentages and the not-available texts.
constexpr int kRightSingle = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
constexpr int kLeftSingle = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// Wide text as Qt's.
QString qt(const std::wstring& text)
{
    return QString::fromStdString(plat::toUtf8(text));
}

} // namespace

// The nearest whole percent.
QString CMainDlg::FormatTonerPercent(double fraction)
{
    return QString::asprintf("%0.0f%%", fraction * 100.0);
}

// The truncated percent above 10 is grey.
QColor CMainDlg::TonerTextColor(double fraction)
{
    const auto percent = static_cast<unsigned>(fraction * 100.0);
    return percent > 10 ? QColor(125, 125, 125) : QColor(255, 0, 0);
}

// 172 pixels for a full toner, from x 248.
int CMainDlg::GaugeRight(int toner) const
{
    return static_cast<int>(248 + 172 * m_dTonerFraction[toner]);
}

// The shown levels as fractions; a level above 100 is no reading (255: the device does not know)
// and draws no gauge.
void CMainDlg::TakeTonerFractions()
{
    const std::uint8_t* levels = m_shown.toner.data();
    for (int i = 0; i < 4; ++i) {
        m_dTonerFraction[i] = levels[i] * 0.01;
        if (m_dTonerFraction[i] > 1)
            m_dTonerFraction[i] = 0;
    }
}

// The gauges by the toner kind, none while a job prints or the status hides the levels: the poll's
// copy handed to the window, never the engine's fields a later poll rewrites. Painting changes no
// control, so it never asks for another paint.
void CMainDlg::PaintToners(QPainter& p)
{
    if (m_smFactory.GetIsDisconnected() == 1)
        return;
    TakeTonerFractions();
    if (m_nTonerKind != 1 && m_nTonerKind != 2)
        return;
    const int toners = m_nTonerKind == 1 ? 4 : 1;
    if (!m_shown.printing && m_shown.showTonerLevel != 0) {
        p.setPen(QPen(QColor(208, 208, 208), 1));
        for (int i = 0; i < toners; ++i) {
            p.setBrush(kGauge[i]);
            p.drawRect(QRect(QPoint(248, 108 + 21 * i), QPoint(GaugeRight(i) - 1, 122 + 21 * i)));
        }
    }
    p.fillRect(QRect(QPoint(419, 103), QPoint(453, 189)), QColor(245, 245, 245));
}

// The toner names and percentages of the shown status and toner kind, set when either changes.
void CMainDlg::ShowTonerLabels()
{
    if (m_smFactory.GetIsDisconnected() == 1)
        return;
    TakeTonerFractions();
    const std::uint8_t* levels = m_shown.toner.data();
    auto labelOf = [this](int id) { return static_cast<CTransparentLabel*>(Control(id)); };
    if (m_nTonerKind != 1 && m_nTonerKind != 2) {
        Logger::Instance()->WriteUserLog(L"Invalid toner type...");
        return;
    }
    const int toners = m_nTonerKind == 1 ? 4 : 1;
    if (m_shown.printing || m_shown.showTonerLevel == 0) {
        for (int id = 1008; id <= 1015; ++id)
            if (CTransparentLabel* l = labelOf(id))
                l->hide();
        return;
    }
    for (int i = 0; i < toners; ++i) {
        CTransparentLabel* name = labelOf(1008 + i);
        CTransparentLabel* percent = labelOf(1012 + i);
        if (!name || !percent)
            continue;
        if (levels[i] > 100) {
            const int format = m_nTonerKind == 1 ? (m_bRTL ? kRightSingle : kLeftSingle)
                                                 : (m_bRTL ? kLeftSingle : kRightSingle);
            percent->SetTextColor(QColor(255, 0, 0));
            percent->SetText(qt(m_smFactory.Caption(SMCaption::NotAvailable)));
            percent->SetFormat(format);
            percent->setGeometry(QRect(client(256, kRowY[i]), QSize(120, 13)));
            name->SetTextColor(QColor(255, 0, 0));
        } else {
            percent->SetTextColor(TonerTextColor(m_dTonerFraction[i]));
            percent->SetText(FormatTonerPercent(m_dTonerFraction[i]));
            percent->SetFormat(m_bRTL ? kLeftSingle : kRightSingle);
            percent->setGeometry(QRect(client(420, kRowY[i]), QSize(30, 13)));
            name->SetTextColor(QColor(77, 77, 77));
        }
        percent->show();
        name->show();
    }
    for (int i = toners; i < 4; ++i) {
        if (CTransparentLabel* l = labelOf(1008 + i))
            l->hide();
        if (CTransparentLabel* l = labelOf(1012 + i))
            l->hide();
    }
}

// The kind's labels follow.
void CMainDlg::SetTonerKind(int kind)
{
    m_nTonerKind = kind;
    ShowTonerLabels();
}

// The clock's seconds since 1970, low 32 bits.
void CMainDlg::RecordTonerLowTime()
{
    StoreTonerLowTime(static_cast<std::uint32_t>(plat::currentClock()->wallMs() / 1000));
}

// A 4-byte value of the OEM's PrintingAlert key.
void CMainDlg::StoreTonerLowTime(std::uint32_t seconds)
{
    plat::RegKey key;
    if (key.create(HKEY_CURRENT_USER, L"SOFTWARE\\" + m_strOEMName + L"\\PrintingAlert") == ERROR_SUCCESS)
        key.setDword(L"TonerLowTime", seconds);
}

// A signed difference, so a stored time in the future is never due.
bool CMainDlg::IsTonerLowReminderDue(std::uint32_t now) const
{
    std::uint32_t stored = 0;
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, L"SOFTWARE\\" + m_strOEMName + L"\\PrintingAlert", KEY_READ) ==
        ERROR_SUCCESS)
        stored = key.getDword(L"TonerLowTime").value_or(0);
    return static_cast<std::int32_t>(now - stored) >= 36000;
}

// Only for a toner-low warning; the run's first one starts the clock.
bool CMainDlg::TonerLowReminder()
{
    if (m_smFactory.GetLowTonerStatus() != 1 || m_smFactory.GetStatusClass() != 2)
        return false;
    if (!m_bTonerReminderStarted) {
        RecordTonerLowTime();
        m_bTonerReminderStarted = true;
        return false;
    }
    const auto now = static_cast<std::uint32_t>(plat::currentClock()->wallMs() / 1000);
    if (!IsTonerLowReminderDue(now))
        return false;
    RecordTonerLowTime();
    return true;
}
