#include "controls/CScanIDDlg.h"

#include "controls/CNoPasteEdit.h"
#include "controls/DialogSkin.h"
#include "controls/IDialogHost.h"
#include "controls/InputLanguage.h"

#include "common/XmlText.h"
#include "plat/secret.h"
#include "plat/textinput.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <map>
#include <mutex>

namespace {

// An edit's limit when none is set, as for an edit that was never limited.
constexpr int kDefaultLimit = 32767;
// What a scan ID may not hold, in the order the message names them.
constexpr wchar_t kForbidden[] = L"</>&\"";

// The remembered scan-ID text of each device.
std::mutex g_rememberedLock;
std::map<std::wstring, std::wstring>& remembered()
{
    static std::map<std::wstring, std::wstring> texts;
    return texts;
}

// A decimal text as a number; 0 when it is none.
int numberOf(const std::wstring& text)
{
    try {
        return std::max(0, std::stoi(text));
    } catch (...) {
        return 0;
    }
}

// A static with its control id and template text.
QLabel* label(QWidget* parent, int id, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::number(id));
    return l;
}

// The text without Unicode white space at either end.
std::wstring trimmed(const std::wstring& text)
{
    std::size_t first = 0, last = text.size();
    while (first < last && plat::isUnicodeSpace(text[first]))
        ++first;
    while (last > first && plat::isUnicodeSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// The typing limit an edit carries.
int limitOf(const QLineEdit* edit)
{
    return edit->property("typingLimit").toInt();
}

} // namespace

CScanIDDlg::CScanIDDlg(const std::wstring& deviceName, bool pinOffered, QWidget* parent)
    : QDialog(parent), record_(DialogHost()->CredentialHost()), deviceName_(deviceName),
      pinOffered_(pinOffered)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Account Information for Scan"));
    std::wstring reply;
    DialogHost()->OnExternalEvent(L"pcscansettings.actcred", L"getallowedcredentiallen", L"", reply);
    XmlText::GetTagValue(reply, L"maxuseridlen", budgetText_);
    XmlText::GetTagValue(reply, L"maxuserpinlen", pinLengthText_);
    budget_ = numberOf(budgetText_);
    pinLength_ = numberOf(pinLengthText_);

    scanIdField_ = new CNoPasteEdit(this);
    scanIdField_->setObjectName("1062");
    pinBox_ = new QCheckBox(QStringLiteral("Enable Password"), this);
    pinBox_->setObjectName("1035");
    pinField_ = new QLineEdit(this);
    pinField_->setObjectName("1061");
    confirmField_ = new QLineEdit(this);
    confirmField_->setObjectName("1063");
    pinLabel_ = label(this, 1113, QStringLiteral("Password(0-9, 4 digits)"));
    confirmLabel_ = label(this, 1114, QStringLiteral("Confirm Password"));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName("1");
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName("2");
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(pinBox_, &QCheckBox::clicked, this, [this](bool on) { ShowPinFields(on); });

    auto* intro = label(this, 1111, QStringLiteral("You can register scan ID and password for network scan"));
    intro->setWordWrap(true);
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(label(this, 1112, QStringLiteral("Scan ID")));
    idRow->addWidget(scanIdField_, 1);
    auto* frame = new QGroupBox(this);
    auto* pinGrid = new QGridLayout(frame);
    pinGrid->addWidget(pinBox_, 0, 0, 1, 2);
    pinGrid->addWidget(pinLabel_, 1, 0);
    pinGrid->addWidget(pinField_, 1, 1);
    pinGrid->addWidget(confirmLabel_, 2, 0);
    pinGrid->addWidget(confirmField_, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(label(this, 1115, QString()), 1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(idRow);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // 261 x 136 dialog units of the template's 10-point font: 4 units across, 8 down per character cell.
    const QFontMetrics m(font());
    resize(261 * m.averageCharWidth() / 4, 136 * m.height() / 8);
}

// Wipes the PIN held.
CScanIDDlg::~CScanIDDlg()
{
    plat::wipeSecret(pin_);
    plat::wipeSecret(confirm_);
    pinField_->clear();
    confirmField_->clear();
}

// The dialog's start: texts, skin, PIN controls, limits, white background, stored values.
void CScanIDDlg::InitDialog()
{
    if (initialised_)
        return;
    initialised_ = true;
    IDialogHost* host = DialogHost();
    SetLimit(scanIdField_, budget_);
    SetLimit(pinField_, pinLength_);
    SetLimit(confirmField_, pinLength_);
    languageAccepted_ = true;
    setWindowTitle(QString::fromStdWString(DialogText(windowTitle().toStdWString())));
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ok_), static_cast<QAbstractButton*>(cancel_),
                               static_cast<QAbstractButton*>(pinBox_)})
        b->setText(QString::fromStdWString(DialogText(b->text().toStdWString())));
    for (int id : {1111, 1112, 1114}) {
        auto* l = findChild<QLabel*>(QString::number(id));
        l->setText(QString::fromStdWString(DialogText(l->text().toStdWString())));
    }
    pinLabel_->setText(QString::fromStdWString(DialogText(L"Password(0-9, 4 digits)")));
    SkinDialog(*this);
    pinBox_->setEnabled(pinOffered_);
    pinLabel_->setEnabled(pinOffered_);
    confirmLabel_->setEnabled(pinOffered_);
    // Digits only in the PIN fields, typed up to the PIN length.
    for (QLineEdit* e : {pinField_, confirmField_}) {
        e->setEchoMode(QLineEdit::Password);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        e->installEventFilter(this);
    }
    ShowPinFields(false);
    scanIdField_->installEventFilter(this);
    setLayoutDirection(host->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    connect(scanIdField_, &QLineEdit::textChanged, this, [this] { OnScanIdChanged(); });
    record_.Load();
    LoginInfo stored{deviceName_, {}, {}};
    if (record_.LoadDeviceCredentials(CredentialRecord::kScanAccount, stored) == CredentialRecord::kOk) {
        scanId_ = stored.userId;
        pin_ = stored.password;
        confirm_ = stored.password;
        if (!pin_.empty()) {
            pinBox_->setChecked(true);
            ShowPinFields(true);
        }
        ShowFields();
    }
    plat::wipeSecret(stored.password);
}

// Shows or hides the PIN fields and their labels.
void CScanIDDlg::ShowPinFields(bool shown)
{
    for (QWidget* w : {static_cast<QWidget*>(pinField_), static_cast<QWidget*>(confirmField_),
                       static_cast<QWidget*>(pinLabel_), static_cast<QWidget*>(confirmLabel_)})
        w->setVisible(shown);
}

// The members into the fields.
void CScanIDDlg::ShowFields()
{
    scanIdField_->setText(QString::fromStdWString(scanId_));
    pinField_->setText(QString::fromStdWString(pin_));
    confirmField_->setText(QString::fromStdWString(confirm_));
}

// An edit's typing limit; text already in the edit is never cut.
void CScanIDDlg::SetLimit(QLineEdit* edit, int limit)
{
    edit->setProperty("typingLimit", limit > 0 ? limit : kDefaultLimit);
}

// The warning with the character limit as its number.
void CScanIDDlg::WarnTooLong()
{
    DialogHost()->ShowMessageBoxWithTags(L"Scan ID can't be more than ^[NUMBER]^ characters.", L"^[NUMBER]^",
                                         L"^[" + std::to_wstring(limit_) + L"]^",
                                         IDialogHost::kIconExclamation, this);
}

// Derives the character limit from the average bytes per character; over the budget, warns and
// puts back the last text that fitted.
void CScanIDDlg::OnScanIdChanged()
{
    if (languageAccepted_ && !InputLanguageAccepted(this))
        languageAccepted_ = false;
    const std::wstring text = scanIdField_->text().toStdWString();
    const std::size_t bytes = plat::utf8UnitBytes(text);
    const std::size_t units = plat::utf16Length(text);
    if (units > 0) {
        const std::size_t perChar = std::max<std::size_t>(1, bytes / units);
        limit_ = static_cast<int>(static_cast<std::size_t>(budget_) / perChar);
        SetLimit(scanIdField_, limit_);
    }
    if (bytes > static_cast<std::size_t>(budget_)) {
        WarnTooLong();
        std::wstring back = RememberedText(deviceName_);
        scanIdField_->setText(QString::fromStdWString(back.empty() ? scanId_ : back));
        return;
    }
    std::lock_guard<std::mutex> l(g_rememberedLock);
    remembered()[deviceName_] = text.substr(0, std::min<std::size_t>(budget_, kRememberedChars));
}

// The field refused more text: the warning, once a limit was derived.
void CScanIDDlg::OnMaxText()
{
    if (limit_ != 0)
        WarnTooLong();
}

// Refuses typing past an edit's limit (the scan-ID field then warns) and non-digits in the PIN
// fields; text set by the program is kept whole.
bool CScanIDDlg::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr)
        return QDialog::eventFilter(watched, event);
    QString typed;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt)
            return false;
        if (!key->text().isEmpty() && key->text().at(0).isPrint())
            typed = key->text();
    } else if (event->type() == QEvent::InputMethod) {
        typed = static_cast<QInputMethodEvent*>(event)->commitString();
    }
    if (typed.isEmpty())
        return QDialog::eventFilter(watched, event);
    if (edit != scanIdField_) {
        for (QChar c : typed)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return true;
    }
    if (edit->text().size() - edit->selectedText().size() + typed.size() > limitOf(edit)) {
        if (edit == scanIdField_)
            OnMaxText();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The checks of OK in order; the first that fails warns and keeps the dialog open.
void CScanIDDlg::accept()
{
    IDialogHost* host = DialogHost();
    scanId_ = trimmed(scanIdField_->text().toStdWString());
    plat::wipeSecret(pin_);
    plat::wipeSecret(confirm_);
    pin_ = pinField_->text().toStdWString();
    confirm_ = confirmField_->text().toStdWString();
    const std::wstring validId =
        DialogTextWithTags(L"Please enter valid Scan ID (1 to ^[COUNT]^  characters)", L"^[COUNT]^",
                           L"^[" + budgetText_ + L"]^");
    if (!scanId_.empty() && scanId_[0] >= L'0' && scanId_[0] <= L'9') {
        host->ShowLocalizedMessageBox(L"Scan Id cannot start with number", IDialogHost::kIconExclamation,
                                      this);
        return;
    }
    if (!plat::isNameText(scanId_)) {
        host->ShowMessageBox(validId + L".", IDialogHost::kIconExclamation, this);
        return;
    }
    if (!languageAccepted_ && !scanId_.empty() && !plat::isAsciiText(scanId_)) {
        host->ShowLocalizedMessageBox(
            L"Current input language cannot be accepted for device. Please change input language",
            IDialogHost::kIconExclamation, this);
        scanId_.clear();
        ShowFields();
        languageAccepted_ = true;
        return;
    }
    languageAccepted_ = true;
    if (scanId_.empty() || scanId_.find_first_of(kForbidden) != std::wstring::npos ||
        plat::utf16Length(scanId_) > static_cast<std::size_t>(budget_)) {
        const std::wstring forbidden = DialogTextWithTags(
            L"^[CONTROL]^ cannot contain ^[CHARACTERS]^ ^[LITERAL]^", L"^[CONTROL]^^[CHARACTERS]^^[LITERAL]^",
            L"^[Scan Id]^^[" + std::wstring(kForbidden) + L"]^^[characters]^");
        host->ShowMessageBox(validId + L"." + forbidden, IDialogHost::kIconError, this);
        return;
    }
    const std::wstring pinRule = DialogTextWithTags(L"Password length should be ^[COUNT]^", L"^[COUNT]^",
                                                    L"^[" + pinLengthText_ + L"]^");
    if (pinBox_->isChecked()) {
        if (pin_.empty() || confirm_.empty()) {
            host->ShowMessageBox(pinRule, IDialogHost::kIconExclamation, this);
            return;
        }
    } else {
        plat::wipeSecret(pin_);
        plat::wipeSecret(confirm_);
    }
    const auto pinLength = static_cast<std::size_t>(pinLength_);
    if (!pin_.empty() && !confirm_.empty() && (pin_.size() != pinLength || confirm_.size() != pinLength)) {
        host->ShowMessageBox(pinRule, IDialogHost::kIconExclamation, this);
        return;
    }
    if (pin_ != confirm_) {
        host->ShowMessageBox(
            DialogText(L"Password and Confirm Password entered do not match, please re-enter the password"),
            IDialogHost::kIconExclamation, this);
        return;
    }
    LoginInfo info{deviceName_, scanId_, pin_};
    saved_ = record_.SaveDeviceCredentials(CredentialRecord::kScanAccount, info) == CredentialRecord::kOk;
    plat::wipeSecret(info.password);
    if (!saved_)
        host->ShowMessageBox(DialogText(L"Credentials save failed"), IDialogHost::kIconInformation, nullptr);
    QDialog::accept();
}

// The remembered text of the device.
std::wstring CScanIDDlg::RememberedText(const std::wstring& deviceName)
{
    std::lock_guard<std::mutex> l(g_rememberedLock);
    auto it = remembered().find(deviceName);
    return it != remembered().end() ? it->second : std::wstring();
}

// Initialises, then runs the dialog or its hook.
int CScanIDDlg::DoModal()
{
    InitDialog();
    return UserHook<CScanIDDlg>::Run(*this);
}
