#include "controls/CQVRAuthenticateDlg.h"

#include "controls/CQVREdit.h"
#include "controls/DialogHook.h"
#include "controls/DialogSkin.h"
#include "controls/IDialogHost.h"

#include "common/XmlText.h"
#include "plat/secret.h"
#include "plat/text.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

// A widget's text replaced by its short enough translation and a suffix.
QString translated(const wchar_t* text, const wchar_t* suffix = L"")
{
    return QString::fromStdWString(DialogText(text) + suffix);
}

} // namespace

CQVRAuthenticateDlg::CQVRAuthenticateDlg(const std::wstring& authType, QWidget* parent, Store store)
    : QDialog(parent), kind_(KindOf(authType)), store_(std::move(store))
{
    setObjectName(QString::number(IDD));
    userLabel_ = new QLabel(this);
    userLabel_->setObjectName("1065");
    user_ = new CQVREdit(this);
    user_->setObjectName("1039");
    user_->setMaxLength(kFieldChars);
    passwordLabel_ = new QLabel(this);
    passwordLabel_->setObjectName("1064");
    password_ = new CQVREdit(this);
    password_->setObjectName("1040");
    password_->setEchoMode(QLineEdit::Password);
    password_->setMaxLength(kind_.pinRules ? kPinChars : kFieldChars);
    save_ = new QCheckBox(this);
    save_->setObjectName("1035");
    ok_ = new QPushButton(this);
    ok_->setObjectName("1");
    ok_->setDefault(true);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName("2");
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    InitDialog();
}

// Wipes the credentials held.
CQVRAuthenticateDlg::~CQVRAuthenticateDlg()
{
    plat::wipeSecret(result_);
    password_->clear();
}

// The kinds' captions, save box, PIN rules and storing control ids.
CQVRAuthenticateDlg::Kind CQVRAuthenticateDlg::KindOf(const std::wstring& authType)
{
    const std::wstring type = plat::toUpperAscii(authType);
    if (type == L"ACCOUNTING")
        return {L"Accounting Log -in", true, false, false, L"userpreferences.accountingcredential"};
    if (type == L"SMTP")
        return {L"Smtp Log -in", true, false, false, L"alertsettings.smtp"};
    if (type == L"ADVANCED")
        return {L"Advanced Log -in", true, false, false, L"userpreferences.advancedcredential"};
    if (type == L"SCANTOPC4PIN")
        return {L"Log - in", false, true, true, L"pcscansettings.actcred"};
    if (type == L"FAXTOPC4PIN")
        return {L"Log - in", false, true, true, L"pcfaxsettings.actcred"};
    return {L"Log - in", false, false, false, {}};
}

// The storing control id of each type; the advanced credential for any other.
std::wstring CQVRAuthenticateDlg::ControlIdOf(const std::wstring& authType)
{
    Kind k = KindOf(authType);
    return k.controlId.empty() ? L"userpreferences.advancedcredential" : k.controlId;
}

// The fixed rectangles (left, top, width, height) of the controls in the 500 x 272 client area.
const std::map<int, QRect>& CQVRAuthenticateDlg::Layout()
{
    static const std::map<int, QRect> layout{
        {1065, {237, 130, 70, 21}},  {1039, {318, 130, 146, 21}}, {1064, {237, 167, 70, 21}},
        {1040, {318, 167, 146, 21}}, {1035, {318, 206, 146, 14}}, {1, {318, 236, 70, 22}},
        {2, {394, 236, 70, 22}},
    };
    return layout;
}

// Skin, caption and labels, the save box only where saving is offered, the fixed layout.
void CQVRAuthenticateDlg::InitDialog()
{
    SkinDialog(*this);
    setWindowTitle(QString::fromStdWString(kind_.caption));
    userLabel_->setText(translated(L"ID", L" :"));
    passwordLabel_->setText(translated(L"Password", L" :"));
    save_->setText(translated(L"Save Credentials"));
    ok_->setText(translated(L"OK"));
    cancel_->setText(translated(L"Cancel"));
    save_->setVisible(kind_.saveOffered);
    setFixedSize(kWidth, kHeight);
    for (const auto& [id, rect] : Layout())
        if (auto* w = findChild<QWidget*>(QString::number(id)))
            w->setGeometry(rect);
    QFont bold = ok_->font();
    bold.setWeight(QFont::Bold);
    for (QWidget* w : {static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancel_),
                       static_cast<QWidget*>(userLabel_), static_cast<QWidget*>(passwordLabel_)})
        w->setFont(bold);
    user_->SetBackgroundColor(QColor(222, 222, 222));
    password_->SetBackgroundColor(QColor(222, 222, 222));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

// The PIN rules on the 8-bit password, then the tag text, handed on when asked or always.
bool CQVRAuthenticateDlg::TakeFields()
{
    IDialogHost* host = DialogHost();
    std::wstring password = password_->text().toStdWString();
    if (kind_.pinRules) {
        const std::string narrow = plat::toCodePage(password);
        const char* refusal = nullptr;
        if (narrow.size() != kPinChars)
            refusal = "Password length should be 4        ";
        else if (narrow.find_first_not_of("0123456789-_") != std::string::npos)
            refusal = "Please enter valid password. e.g. '0-9', -, _        ";
        if (refusal != nullptr) {
            plat::wipeSecret(password);
            host->ShowMessageBox(plat::fromUtf8(refusal), IDialogHost::kIconExclamation, this);
            return false;
        }
    }
    plat::wipeSecret(result_);
    XmlText::SetTagValue(result_, L"userid", user_->text().toStdWString());
    XmlText::SetTagValue(result_, L"password", password);
    plat::wipeSecret(password);
    host->InitializeScreen(L"userpreferences");
    const bool handOn = (kind_.saveOffered && save_->isChecked()) || kind_.alwaysSave;
    if (handOn && !kind_.controlId.empty()) {
        if (store_) {
            store_(kind_.controlId, result_);
        } else {
            std::wstring reply;
            host->OnExternalEvent(kind_.controlId, L"set", result_, reply);
            plat::wipeSecret(reply);
        }
    }
    return true;
}

// Ends with OK once the fields are taken.
void CQVRAuthenticateDlg::accept()
{
    if (TakeFields())
        QDialog::accept();
}

// Runs the dialog; Cancel leaves an empty result.
int CQVRAuthenticateDlg::DoModal()
{
    int result = DialogHook<CQVRAuthenticateDlg>::Run(*this);
    if (result != 1)
        plat::wipeSecret(result_);
    return result;
}
