#include "controls/CQVRAuthenticateDlg.h"

#include "controls/DialogHook.h"

#include "common/XmlText.h"
#include "plat/text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Whether the type takes a 4-character PIN.
bool isPinType(const std::wstring& type)
{
    return type == L"SCANTOPC4PIN" || type == L"FAXTOPC4PIN";
}

// Overwrites a text before it is freed.
void wipe(std::wstring& s)
{
    volatile wchar_t* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

} // namespace

CQVRAuthenticateDlg::CQVRAuthenticateDlg(const std::wstring& authType, QWidget* parent, Store store)
    : QDialog(parent), authType_(plat::toUpperAscii(authType)), store_(std::move(store))
{
    setWindowTitle(tr("Authentication"));
    user_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    if (isPinType(authType_))
        password_->setMaxLength(4);
    save_ = new QCheckBox(tr("Save Credentials"), this);
    error_ = new QLabel(this);
    auto* form = new QFormLayout;
    form->addRow(tr("User ID"), user_);
    form->addRow(tr("Password"), password_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(save_);
    layout->addWidget(error_);
    AddOkCancel(*this, layout);
}

// Wipes the credentials held.
CQVRAuthenticateDlg::~CQVRAuthenticateDlg()
{
    wipe(result_);
    password_->clear();
}

// The storing control id of each type; the advanced credential for any other.
std::wstring CQVRAuthenticateDlg::ControlIdOf(const std::wstring& authType)
{
    std::wstring type = plat::toUpperAscii(authType);
    if (type == L"ACCOUNTING")
        return L"userpreferences.accountingcredential";
    if (type == L"SMTP")
        return L"alertsettings.smtp";
    if (type == L"SCANTOPC4PIN")
        return L"pcscansettings.actcred";
    if (type == L"FAXTOPC4PIN")
        return L"pcfaxsettings.actcred";
    return L"userpreferences.advancedcredential";
}

// Builds the tag text; a PIN type needs exactly 4 characters. Saves when asked.
bool CQVRAuthenticateDlg::TakeFields()
{
    std::wstring password = password_->text().toStdWString();
    if (isPinType(authType_) && password.size() != 4) {
        error_->setText(tr("Password length should be 4        "));
        wipe(password);
        return false;
    }
    wipe(result_);
    XmlText::SetTagValue(result_, L"userid", user_->text().toStdWString());
    XmlText::SetTagValue(result_, L"password", password);
    wipe(password);
    if (save_->isChecked() && store_)
        store_(ControlIdOf(authType_), result_);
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
        wipe(result_);
    return result;
}
