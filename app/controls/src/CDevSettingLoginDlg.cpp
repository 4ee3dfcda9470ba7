#include "controls/CDevSettingLoginDlg.h"

#include "controls/DialogSkin.h"
#include "controls/IDialogHost.h"

#include "plat/secret.h"
#include "plat/text.h"
#include "snmp/OID.h"
#include "snmp/OctetString.h"
#include "snmp/SNMPManager.h"
#include "snmp/VarBind.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A static with its control id and template text.
QLabel* label(QWidget* parent, int id, const wchar_t* text)
{
    auto* l = new QLabel(QString::fromWCharArray(text), parent);
    l->setObjectName(QString::number(id));
    return l;
}

// Replaces a widget's text by its short enough translation.
template <class W> void translate(W* w)
{
    w->setText(QString::fromStdWString(DialogText(w->text().toStdWString())));
}

} // namespace

CDevSettingLoginDlg::CDevSettingLoginDlg(QWidget* parent, const std::wstring& deviceKey)
    : QDialog(parent), deviceKey_(deviceKey), record_(DialogHost()->CredentialHost())
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Device Settings"));
    message_ = label(this, 1111, L"Please type ID and password for Pylo administrator");
    message_->setWordWrap(true);
    ip_ = label(this, 1117, L"");
    location_ = label(this, 1120, L"");
    // What the device names is shown as it stands, never read as markup.
    ip_->setTextFormat(Qt::PlainText);
    location_->setTextFormat(Qt::PlainText);
    id_ = new QLineEdit(this);
    id_->setObjectName("1122");
    id_->setMaxLength(kFieldChars);
    passwordField_ = new QLineEdit(this);
    passwordField_->setObjectName("1123");
    passwordField_->setMaxLength(kFieldChars);
    passwordField_->setEchoMode(QLineEdit::Password);
    login_ = new QPushButton(QStringLiteral("Login"), this);
    login_->setObjectName("1");
    login_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName("2");
    connect(login_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(label(this, 1116, L"IP Address"), 0, 0);
    grid->addWidget(ip_, 0, 1);
    grid->addWidget(label(this, 1118, L"Location"), 1, 0);
    grid->addWidget(location_, 1, 1);
    grid->addWidget(label(this, 1121, L"ID :"), 2, 0);
    grid->addWidget(id_, 2, 1);
    grid->addWidget(label(this, 1064, L"PASSWORD :"), 3, 0);
    grid->addWidget(passwordField_, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

// Stops the location query and wipes what was typed.
CDevSettingLoginDlg::~CDevSettingLoginDlg()
{
    StopLocationQuery();
    plat::wipeSecret(password_);
    passwordField_->clear();
}

// Texts, skin, password mask, white background, then the device fields.
void CDevSettingLoginDlg::InitDialog()
{
    if (initialised_)
        return;
    initialised_ = true;
    IDialogHost* host = DialogHost();
    SkinDialog(*this);
    // The password shows an asterisk for each character.
    passwordField_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    message_->setText(QString::fromStdWString(host->OemProperty(L"oem.strings.pylologin")));
    setWindowTitle(QString::fromStdWString(DialogText(windowTitle().toStdWString())));
    translate(login_);
    translate(cancel_);
    translate(message_);
    for (int id : {1116, 1121, 1118, 1064})
        translate(findChild<QLabel*>(QString::number(id)));
    // Right to left: the layout puts each label on the right of its field and swaps the buttons.
    setLayoutDirection(host->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    record_.Load();
    LoginInfo info{deviceKey_, {}, {}};
    if (record_.LoadDeviceCredentials(CredentialRecord::kDeviceLogin, info) != CredentialRecord::kOk)
        return;
    plat::wipeSecret(info.password);
    IDialogHost::SelectedDevice selected = host->GetSelectedDevice();
    std::wstring ip = deviceKey_;
    if (ip.empty() && selected.valid && !selected.isUsb)
        ip = selected.ip;
    // A device known not to answer shows nothing.
    if (ip.empty() || (selected.valid && selected.ip == ip && selected.status == 5))
        return;
    ip_->setText(QString::fromStdWString(ip));
    StartLocationQuery(ip);
}

// The worker asks the device and leaves the answer under the lock; a timer of the GUI thread takes
// it from there. Nothing of Qt's is made, copied or called on the worker.
void CDevSettingLoginDlg::StartLocationQuery(const std::wstring& ip)
{
    std::wstring community = DialogHost()->SnmpCommunityName();
    if (community.empty())
        community = L"public";
    stop_ = false;
    queryDone_ = false;
    {
        std::lock_guard<std::mutex> l(answerLock_);
        answered_ = false;
    }
    if (answerTimer_ == nullptr) {
        answerTimer_ = new QTimer(this);
        answerTimer_->setInterval(kAnswerPollMs);
        connect(answerTimer_, &QTimer::timeout, this, &CDevSettingLoginDlg::TakeLocation);
    }
    answerTimer_->start();
    worker_ = std::thread([this, ip, community] {
        std::wstring location = QueryLocation(ip, community, &stop_);
        std::lock_guard<std::mutex> l(answerLock_);
        answer_ = std::move(location);
        answered_ = true;
    });
}

// The worker's answer, once it is there, shown on the GUI thread.
void CDevSettingLoginDlg::TakeLocation()
{
    std::wstring location;
    {
        std::lock_guard<std::mutex> l(answerLock_);
        if (!answered_)
            return;
        answered_ = false;
        location = std::move(answer_);
    }
    answerTimer_->stop();
    ShowLocation(location);
}

// Shows the location cut to the field's width; the query has ended.
void CDevSettingLoginDlg::ShowLocation(const std::wstring& location)
{
    queryDone_ = true;
    if (location.empty())
        return;
    location_->setText(QString::fromStdWString(FitLocation(location, QFontMetrics(font()).maxWidth())));
}

// Sets the stop flag and joins the worker.
void CDevSettingLoginDlg::StopLocationQuery()
{
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
}

// Events until the answer was shown, or the time ran out.
bool CDevSettingLoginDlg::WaitForLocation(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!queryDone_ && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    return queryDone_;
}

// Keeps 168 / W characters and adds "..." when the text is wider than 168 pixels.
std::wstring CDevSettingLoginDlg::FitLocation(const std::wstring& location, int maxCharWidth)
{
    if (maxCharWidth <= 0 ||
        static_cast<long long>(maxCharWidth) * static_cast<long long>(location.size()) <= kLocationPixels)
        return location;
    return location.substr(0, static_cast<std::size_t>(kLocationPixels / maxCharWidth)) + L"...";
}

// One binding of sysLocation.0, sent up to four times; its bytes as UTF-8 text.
std::wstring CDevSettingLoginDlg::QueryLocation(const std::wstring& ip, const std::wstring& community,
                                                const std::atomic<bool>* stop)
{
    snmp::SNMPStartup();
    std::wstring location;
    {
        snmp::SNMPManager manager;
        snmp::Target target;
        target.setAgentAddress(plat::toCodePage(ip).c_str());
        target.setReadCommunity(plat::toCodePage(community).c_str());
        target.setTimeout(1);
        target.setRetryCount(0);
        auto* binding = new snmp::VarBind;
        binding->setOID(snmp::OID("1.3.6.1.2.1.1.6.0"));
        snmp::ReqRespPDU pdu;
        pdu.setVarBindList(binding, 1);
        bool answered = false;
        for (int i = 0; i < kLocationTries && !answered; ++i) {
            if (stop != nullptr && stop->load())
                break;
            answered = manager.get(pdu, target) == 0;
        }
        if (answered && pdu.getVarBindCount() > 0) {
            const snmp::SNMPDataType* value = pdu.getVarBind(0).getValue();
            if (value != nullptr && value->getDataType() == snmp::SNMP_DT_OCTETSTRING) {
                snmp::OctetString text;
                text = *static_cast<const snmp::OctetString*>(value);
                location = plat::fromUtf8(text.toString());
            }
        }
        snmp::DeleteVarBind(binding, 1);
    }
    snmp::SNMPCleanup();
    return location;
}

// Keeps the typed log-in for the opener, which hands it to the device: it is stored only once the
// device took it, so a wrong password is never kept.
void CDevSettingLoginDlg::accept()
{
    userId_ = id_->text().toStdWString();
    plat::wipeSecret(password_);
    password_ = passwordField_->text().toStdWString();
    QDialog::accept();
}

// Initialises, then runs the dialog or its hook.
int CDevSettingLoginDlg::DoModal()
{
    InitDialog();
    return UserHook<CDevSettingLoginDlg>::Run(*this);
}
