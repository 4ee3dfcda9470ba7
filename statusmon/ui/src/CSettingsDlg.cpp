// The settings dialog "Printing Alert Setting": one or two check boxes with their labels, OK and
// Cancel, in the program's own frame on white.
#include "statusmonui/CSettingsDlg.h"

#include <QPainter>

#include "plat/text.h"
#include "statusmonui/TahomaFont.h"
#include "statusmonui/TextLines.h"

namespace {

// A caption kept when it is not empty and holds at most `longest` characters.
void setCaption(std::wstring& field, const std::wstring& text, std::size_t longest)
{
    if (!text.empty() && text.size() <= longest)
        field = text;
}

// Wide text as Qt's.
QString qt(const std::wstring& text)
{
    return QString::fromStdString(plat::toUtf8(text));
}

} // namespace

// A dialog in the program's own frame: frame bitmap 203 in both states and a close button 210.
CSettingsDlg::CSettingsDlg(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), CFrameDlgT<CSettingsDlg>(203, 203, 210, 0, 0, 0, 0)
{
    setObjectName(QStringLiteral("CSettingsDlg"));
    InitFrame();
}

// The frame paints after the dialog and takes what it consumes.
bool CSettingsDlg::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    return FrameEvent(event) || handled;
}

// Settings, flags and captions; the copy makes its own controls when it is shown.
void CSettingsDlg::CopyFrom(const CSettingsDlg& other)
{
    m_strOEMName = other.m_strOEMName;
    m_bIsProgress = other.m_bIsProgress;
    m_bIsCheckWebTS = other.m_bIsCheckWebTS;
    m_bIsQVRInstalled = other.m_bIsQVRInstalled;
    m_strProgramFileDataPath = other.m_strProgramFileDataPath;
    m_bShowWebTSOption = other.m_bShowWebTSOption;
    m_szLangCode = other.m_szLangCode;
    m_szPrintingStatusText = other.m_szPrintingStatusText;
    m_szOkText = other.m_szOkText;
    m_szCancelText = other.m_szCancelText;
    m_szOptionText = other.m_szOptionText;
    m_szPrintingJobAlertText = other.m_szPrintingJobAlertText;
    m_szWebTSText = other.m_szWebTSText;
    m_bRTLLayout = other.m_bRTLLayout;
}

// 2 characters.
void CSettingsDlg::SetCodeText(const std::wstring& text)
{
    setCaption(m_szLangCode, text, 2);
}

// 127 characters.
void CSettingsDlg::SetPrintingStatusText(const std::wstring& text)
{
    setCaption(m_szPrintingStatusText, text, 127);
}

// 63 characters.
void CSettingsDlg::SetOkText(const std::wstring& text)
{
    setCaption(m_szOkText, text, 63);
}

// 63 characters.
void CSettingsDlg::SetCancelText(const std::wstring& text)
{
    setCaption(m_szCancelText, text, 63);
}

// 127 characters.
void CSettingsDlg::SetOptionText(const std::wstring& text)
{
    setCaption(m_szOptionText, text, 127);
}

// 127 characters.
void CSettingsDlg::SetPrintingJobAlertText(const std::wstring& text)
{
    setCaption(m_szPrintingJobAlertText, text, 127);
}

// 127 characters.
void CSettingsDlg::SetWebTroubleshootingText(const std::wstring& text)
{
    setCaption(m_szWebTSText, text, 127);
}

// The window of 435 x 169, its buttons, check boxes and labels, and the choices loaded into them.
void CSettingsDlg::OnInitDialog()
{
    resize(435, 169);
    setLayoutDirection(m_bRTLLayout == 1 ? Qt::RightToLeft : Qt::LeftToRight);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    setWindowTitle(qt(m_szOptionText));
    ApplyControlColors();

    m_ok = new CBmpBtn(202, 4, m_szOkText, this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setText(qt(m_szOkText));
    m_ok->setDefault(true);
    m_ok->setGeometry(QRect(client(240, 110), QSize(80, 20)));
    m_cancel = new CBmpBtn(202, 4, m_szCancelText, this);
    m_cancel->setObjectName(QStringLiteral("2"));
    m_cancel->setText(qt(m_szCancelText));
    m_cancel->setGeometry(QRect(client(330, 110), QSize(75, 20)));
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    m_progressCheck = new QCheckBox(this);
    m_progressCheck->setObjectName(QStringLiteral("1025"));
    m_webCheck = new QCheckBox(this);
    m_webCheck->setObjectName(QStringLiteral("1048"));
    connect(m_progressCheck, &QCheckBox::clicked, this, [this] { ExchangeChecks(1, -1); });
    connect(m_webCheck, &QCheckBox::clicked, this, [this] { ExchangeChecks(1, -1); });
    if (m_bShowWebTSOption == 1) {
        m_progressCheck->setGeometry(QRect(client(40, 26), QSize(15, 15)));
        m_webCheck->setGeometry(QRect(client(40, 56), QSize(15, 15)));
        m_webCheck->show();
    } else {
        m_progressCheck->setGeometry(QRect(client(60, 56), QSize(15, 15)));
        m_webCheck->hide();
    }
    InitializeLabels();

    if (CheckQVRInstallation(IsOtherOem(), m_strOEMName) == 0 || !LoadAlertSettingsInfoFromXML())
        ReadWhenPrinting();
    ExchangeChecks(0, -1);
}

// The bold heading, the two labels of the check boxes, each in grey on the dialog's white.
void CSettingsDlg::InitializeLabels()
{
    const int rtl = m_bRTLLayout == 1 ? static_cast<int>(Qt::AlignRight) : static_cast<int>(Qt::AlignLeft);
    m_heading = new CTransparentLabel(this);
    m_heading->setObjectName(QStringLiteral("1024"));
    m_heading->SetTextColor(QColor(77, 77, 77));
    m_heading->SetFormat(rtl | Qt::AlignVCenter | Qt::TextSingleLine);
    m_heading->setFont(TahomaFont(16, QFont::Bold));
    m_heading->SetText(qt(m_szPrintingJobAlertText));
    const int n = static_cast<int>(m_szPrintingJobAlertText.size());
    const int width = IsRegionKrCpCt(m_szLangCode) ? 15 * n + 10 : 8 * n;
    m_heading->setGeometry(QRect(client(30, 20), QSize(width, 16)));

    std::wstring lines;
    auto label = [&](const char* id, const std::wstring& text) {
        auto* l = new CTransparentLabel(this);
        l->setObjectName(QString::fromLatin1(id));
        l->SetTextColor(QColor(77, 77, 77));
        l->SetFormat(rtl | Qt::AlignVCenter);
        l->setFont(TahomaFont(13, QFont::Normal));
        SplitTextInTwoLines(lines, text, 60, 0);
        l->SetText(qt(lines).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return l;
    };
    m_printingLabel = label("1041", m_szPrintingStatusText);
    m_webLabel = label("1049", m_szWebTSText);
    if (m_bShowWebTSOption == 1) {
        m_heading->hide();
        m_printingLabel->setGeometry(QRect(client(58, 27), QSize(350, 26)));
        m_webLabel->setGeometry(QRect(client(58, 57), QSize(350, 26)));
        m_webLabel->show();
    } else {
        m_heading->show();
        // The template place, as wide as the other layout's labels for the fonts here.
        m_printingLabel->setGeometry(QRect(client(81, 52), QSize(340, 26)));
        m_webLabel->hide();
    }
}

// The check boxes show the fields (a value outside 0 to 2 as 0), or the fields take the boxes.
void CSettingsDlg::ExchangeChecks(int save, int id)
{
    auto exchange = [save](QCheckBox* box, int& field) {
        if (!box)
            return;
        if (save) {
            field = box->isChecked() ? 1 : 0;
            return;
        }
        if (field < 0 || field > 2)
            field = 0;
        box->setChecked(field != 0);
    };
    if (id == -1 || id == 1025)
        exchange(m_progressCheck, m_bIsProgress);
    if (id == -1 || id == 1048)
        exchange(m_webCheck, m_bIsCheckWebTS);
}

// The choices stored: the library when the suite is installed, the registry, the web option.
void CSettingsDlg::OnOK()
{
    ExchangeChecks(1, -1);
    if (m_bIsQVRInstalled == 1)
        SaveAlertSettingsByOem();
    SaveWhenPrinting();
    if (m_bShowWebTSOption == 1)
        SaveWebTroubleshootingOption();
    accept();
}

// Nothing stored.
void CSettingsDlg::OnCancel()
{
    ExchangeChecks(1, -1);
    reject();
}

// Where the heading ends, and the rule begins.
int CSettingsDlg::RuleStart() const
{
    const int n = static_cast<int>(m_szPrintingJobAlertText.size());
    return IsRegionKrCpCt(m_szLangCode) ? 15 * n + 35 : 8 * n + 30;
}

// White, the heading's grey rule without the web option, and the grey button band.
void CSettingsDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintBackground(painter);
    const QRect inner = contentsRect();
    if (m_bShowWebTSOption == 0) {
        painter.setPen(QPen(QColor(189, 189, 189), 1));
        painter.drawLine(client(RuleStart(), 29), client(400, 29));
    }
    painter.fillRect(QRect(inner.left(), inner.top() + 100, inner.width(), inner.height() - 100),
                     QColor(245, 245, 245));
}
