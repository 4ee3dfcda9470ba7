#include "SMgrOptDlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "CDataManager.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "COldwatchApp.h"
#include "Oldwatch.h"
#include "OptionRoutines.h"
#include "common/IniFile.h"
#include "plat/registry.h"
#include "plat/text.h"

namespace oldwatch {

namespace {

// The model values the options set, in the order a value name is tested against them, and
// whether each takes the message option (else the job monitor's, or 0 for PanelType).
struct OptionName {
    const wchar_t* name;
    int source; // 0: 1001, 1: 1006, 2: always 0
};
constexpr OptionName kOptionNames[] = {{L"NotifyBalloonShow", 0}, {L"NotifyWaitStatus", 0},
                                       {L"NotifyJobFinish", 0},   {L"NotifyError", 0},
                                       {L"LaunchJobMonitor", 1},  {L"PanelType", 2}};

} // namespace

SMgrOptDlg::SMgrOptDlg(plat::HWND frame) : m_frame(frame)
{
    setObjectName(QString::number(kIdd));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Options"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Button, Qt::white);
    setPalette(white);
    m_group = new QGroupBox(QStringLiteral("Status Monitor Alert Option"), this);
    m_group->setObjectName(QString::number(kIdGroup));
    m_show = new QCheckBox(QStringLiteral("Display printing status message"), this);
    m_show->setObjectName(QString::number(kIdShow));
    m_jobMonitor =
        new QCheckBox(QStringLiteral("Launch Job Monitor when the job is saved in the printer"), this);
    m_jobMonitor->setObjectName(QString::number(kIdJobMonitor));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

// The main window learns that the dialog is gone.
SMgrOptDlg::~SMgrOptDlg()
{
    if (m_frame != 0)
        plat::postMessage(m_frame, kMsgOptionsGone, 0, 0);
}

void SMgrOptDlg::Open()
{
    OnInitDialog();
    show();
    raise();
    activateWindow();
}

bool SMgrOptDlg::IsRightToLeftCode(const std::wstring& code)
{
    const std::wstring upper = plat::toUpperAscii(code);
    return upper == L"AB" || upper == L"HB";
}

void SMgrOptDlg::ApplyText(QWidget* control, const wchar_t* key)
{
    std::wstring text;
    if (gDataMgr.GetMgrString(key, text) == 0)
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(QString::fromStdWString(text));
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(QString::fromStdWString(text));
}

void SMgrOptDlg::OnInitDialog()
{
    const IniFile file(gDataMgr.ManagerLanguageFile(),
                       CharsetOfCodePage(CDataManager::GetCodePage(gDataMgr.LanguageCode())));
    const std::wstring caption = ProfileString(file, L"Option", L"SM_OPT_CAPTION", 125);
    if (!caption.empty())
        setWindowTitle(QString::fromStdWString(caption));
    const Qt::LayoutDirection direction =
        IsRightToLeftCode(gDataMgr.LanguageCode()) ? Qt::RightToLeft : Qt::LeftToRight;
    setLayoutDirection(direction);
    for (QWidget* control :
         {static_cast<QWidget*>(m_group), static_cast<QWidget*>(m_jobMonitor), static_cast<QWidget*>(m_show)})
        control->setLayoutDirection(direction);
    std::wstring productKey = App() != nullptr ? App()->ProductKey() : std::wstring();
    DWORD show = 0, jobMonitor = 0;
    LoadRegDWORD(productKey, L"NotifyBalloonShow", show);
    LoadRegDWORD(productKey, L"LaunchJobMonitor", jobMonitor);
    const bool withJobMonitor = gDataMgr.Values().IsJobMonitior != 0;
    // Positions are given left to right; a right-to-left dialog mirrors them.
    auto place = [&](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(direction == Qt::RightToLeft ? 555 - x - width : x, y, width, height);
    };
    place(m_show, 17, 20, 445, 30);
    m_jobMonitor->setVisible(withJobMonitor);
    if (withJobMonitor)
        place(m_jobMonitor, 17, 50, 445, 30);
    const int bottom = withJobMonitor ? 97 : 67;
    place(m_group, 10, 5, 530, bottom - 15);
    place(m_ok, 340, bottom + 21, 90, 22);
    place(m_cancel, 450, bottom + 21, 90, 22);
    m_group->lower();
    setFixedSize(555, bottom + 85);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(555 / 2, (bottom + 85) / 2));
    ApplyText(m_group, L"SM_OPT_TITLE");
    ApplyText(m_ok, L"SM_OPT_OK");
    ApplyText(m_cancel, L"SM_OPT_CANCEL");
    ApplyText(m_jobMonitor, L"SM_OPT_CHECK_JOBMONITOR");
    ApplyText(m_show, L"SM_OPT_SHOW");
    m_show->setChecked(show != 0);
    if (withJobMonitor)
        m_jobMonitor->setChecked(jobMonitor != 0);
    m_initialized = true;
}

bool SMgrOptDlg::SaveOptions(const std::wstring& productKey, bool show, bool jobMonitor)
{
    plat::RegKey product;
    if (product.open(HKEY_LOCAL_MACHINE, productKey, KEY_READ) != ERROR_SUCCESS)
        return false;
    for (DWORD index = 0;; ++index) {
        std::wstring model;
        if (plat::regEnumKey(product.handle(), index, model) != ERROR_SUCCESS)
            break;
        if (model.size() > 510)
            continue;
        plat::RegKey key;
        if (key.open(HKEY_LOCAL_MACHINE, productKey + L"\\" + model, KEY_ALL_ACCESS) != ERROR_SUCCESS)
            return false;
        for (const std::wstring& value : key.valueNames()) {
            for (const OptionName& option : kOptionNames) {
                if (value.find(option.name) == std::wstring::npos)
                    continue;
                const DWORD set = option.source == 0 ? show : option.source == 1 ? jobMonitor : 0;
                if (key.setDword(value, set) != ERROR_SUCCESS)
                    return false;
                break;
            }
        }
    }
    return SetRegDWORD(productKey, L"NotifyBalloonShow", show ? 1 : 0) &&
           SetRegDWORD(productKey, L"LaunchJobMonitor", jobMonitor ? 1 : 0);
}

void SMgrOptDlg::OnOK()
{
    const bool show = m_show->isChecked();
    const bool jobMonitor = m_jobMonitor->isChecked();
    if (!SaveOptions(App() != nullptr ? App()->ProductKey() : std::wstring(), show, jobMonitor)) {
        CMessageDlg box(windowTitle().toStdWString(), L"The options could not be saved.", L"OK", this);
        box.DoModal();
        return;
    }
    hide();
    close();
}

void SMgrOptDlg::OnCancel()
{
    hide();
    close();
}

void SMgrOptDlg::reject()
{
    OnCancel();
}

void SMgrOptDlg::closeEvent(QCloseEvent* event)
{
    m_initialized = false;
    QDialog::closeEvent(event);
}

} // namespace oldwatch
