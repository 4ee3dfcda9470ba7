#include "controls/QVRCommonInputDlg.h"

#include "controls/CNoPasteEdit.h"
#include "controls/DialogData.h"
#include "controls/DialogHook.h"
#include "controls/DialogSkin.h"
#include "controls/IDialogHost.h"
#include "controls/InputLanguage.h"

#include "common/XmlText.h"
#include "plat/text.h"
#include "plat/textinput.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The widest an edit gets when no limit is given.
constexpr int kUnlimited = 32767;
// What a profile name may not hold, and how the warning lists them.
constexpr const wchar_t* kProfileForbidden = L"\"&*:|',/\\<>?";
constexpr const wchar_t* kProfileWarning =
    L"A profile name can not contain following characters & * : \\ \" | ' , / < > ?";

// A length field: its number, 99 when absent or empty, 0 when not a number.
int lengthOf(const std::wstring& text)
{
    if (text.empty())
        return 99;
    bool ok = false;
    int n = QString::fromStdWString(text).toInt(&ok);
    return ok ? std::max(0, n) : 0;
}

// A label, or its default when absent.
QString labelOr(const std::wstring& text, const char* fallback)
{
    return text.empty() ? QString::fromLatin1(fallback) : QString::fromStdWString(text);
}

// One row: a right-aligned label and its edit.
QWidget* row(QWidget* parent, QLabel* label, QLineEdit* edit)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(90);
    l->addWidget(label);
    l->addWidget(edit, 1);
    return w;
}

} // namespace

QVRCommonInputDlg::QVRCommonInputDlg(const std::wstring& dialogData, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    DialogData data(dialogData);
    twoFields_ = data.Get("/dlgdata/mode") == L"2";
    profileName_ = data.Get("/dlgdata/dlgId") == L"ScanProfile";
    value1_ = data.Get("/dlgdata/value1");
    budget1_ = lengthOf(data.Get("/dlgdata/maxlength1"));
    setWindowTitle(QString::fromStdWString(data.Get("/dlgdata/title")));

    label1_ = new QLabel(labelOr(data.Get("/dlgdata/static1"), "Input 1:"), this);
    label1_->setObjectName("1062");
    field1_ = new CNoPasteEdit(this);
    field1_->setObjectName("1061");
    field1_->setMaxLength(budget1_ > 0 ? budget1_ : kUnlimited);
    label2_ = new QLabel(labelOr(data.Get("/dlgdata/static2"), "Input 2:"), this);
    label2_->setObjectName("1063");
    field2_ = new QLineEdit(this);
    field2_->setObjectName("1040");
    ok_ = new QPushButton(QString::fromStdWString(DialogText(L"OK")), this);
    ok_->setObjectName("1");
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QString::fromStdWString(DialogText(L"Cancel")), this);
    cancel->setObjectName("2");

    auto* layout = new QVBoxLayout(this);
    QWidget* first = row(this, label1_, field1_);
    QWidget* second = row(this, label2_, field2_);
    layout->addWidget(first);
    layout->addWidget(second);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    if (DialogHost()->IsRightToLeft()) {
        // Only the first line, the buttons and the dialog are mirrored.
        setLayoutDirection(Qt::RightToLeft);
        second->setLayoutDirection(Qt::LeftToRight);
    }
    if (twoFields_) {
        field2_->setText(QString::fromStdWString(data.Get("/dlgdata/value2")));
        int limit2 = lengthOf(data.Get("/dlgdata/maxlength2"));
        field2_->setMaxLength(limit2 > 0 ? limit2 : kUnlimited);
    } else {
        second->hide();
        label2_->hide();
        field2_->hide();
    }
    SkinDialog(*this);

    field1_->setText(QString::fromStdWString(value1_));
    ok_->setEnabled(false);
    field1_->installEventFilter(this);
    connect(field1_, &QLineEdit::textChanged, this, [this](const QString& t) { OnChange(t); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Typed values may be secrets: the result is overwritten.
QVRCommonInputDlg::~QVRCommonInputDlg()
{
    std::fill(result_.begin(), result_.end(), L'\0');
}

QLineEdit* QVRCommonInputDlg::Field1() const
{
    return field1_;
}

// Any key but Backspace turns OK on; a character that does not fit brings the warning.
bool QVRCommonInputDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field1_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Backspace)
            ok_->setEnabled(true);
        if (!key->text().isEmpty() && key->text().at(0).isPrint() && !field1_->hasSelectedText() &&
            field1_->text().size() >= field1_->maxLength() && limit_ != 0)
            WarnTooLong();
    }
    return QDialog::eventFilter(watched, event);
}

// The over-length warning.
void QVRCommonInputDlg::WarnTooLong()
{
    DialogHost()->ShowMessageBoxWithTags(L"Profile name can't be more than ^[NUMBER]^ characters.",
                                         L"^[NUMBER]^", L"^[" + std::to_wstring(limit_) + L"]^",
                                         IDialogHost::kIconExclamation, this);
}

// Keeps the first field within its byte budget.
void QVRCommonInputDlg::OnChange(const QString& changed)
{
    if (languageAccepted_ && !InputLanguageAccepted(this))
        languageAccepted_ = false;
    const QString text = changed.left(kReadChars);
    ok_->setEnabled(!text.isEmpty());
    const std::wstring wide = text.toStdWString();
    const int bytes = static_cast<int>(plat::utf8UnitBytes(wide));
    if (!text.isEmpty()) {
        const int units = static_cast<int>(plat::utf16Length(wide));
        const int perCharacter = std::max(1, bytes / std::max(1, units));
        limit_ = budget1_ / perCharacter;
    }
    if (bytes > budget1_) {
        WarnTooLong();
        // This dialog's own last acceptable text comes back, else the caller's value.
        field1_->setText(!lastAccepted_.isEmpty() ? lastAccepted_ : QString::fromStdWString(value1_));
        return;
    }
    lastAccepted_ = text.left(kKeptChars);
}

// Empties the first field after a refusal.
void QVRCommonInputDlg::Refuse(const wchar_t* message)
{
    DialogHost()->ShowLocalizedMessageBox(message, IDialogHost::kIconExclamation, this);
    field1_->clear();
    ok_->setEnabled(false);
    languageAccepted_ = true;
}

// The name checks, then the result text.
bool QVRCommonInputDlg::TakeFields()
{
    const std::wstring typed = field1_->text().left(kReadChars).toStdWString();
    const std::wstring trimmed(plat::trim(typed, L" \t\r\n\v\f"));
    if (trimmed.empty() || !plat::isNameText(trimmed)) {
        Refuse(L"Please enter a valid name!");
        return false;
    }
    if (!languageAccepted_ && !plat::isAsciiText(trimmed)) {
        Refuse(L"Current input language cannot be accepted for device. Please change input language");
        return false;
    }
    languageAccepted_ = true;
    if (profileName_ && typed.find_first_of(kProfileForbidden) != std::wstring::npos) {
        std::wstring shown;
        if (!DialogHost()->GetLocalizedText(kProfileWarning, shown))
            shown = kProfileWarning;
        DialogHost()->ShowMessageBox(shown, IDialogHost::kIconExclamation, nullptr);
        return false;
    }
    std::wstring values;
    XmlText::SetTagValue(values, L"value1", typed);
    if (twoFields_)
        XmlText::SetTagValue(values, L"value2", field2_->text().left(kReadChars).toStdWString());
    result_ = L"<result>" + values + L"</result>";
    return true;
}

// Ends with OK once the fields are taken.
void QVRCommonInputDlg::accept()
{
    if (TakeFields())
        QDialog::accept();
}

// Runs the dialog; a hook's OK is a press of OK. Cancel empties the result.
int QVRCommonInputDlg::DoModal()
{
    int answer = 0;
    if (auto hook = DialogHook<QVRCommonInputDlg>::Get()) {
        setResult(QDialog::Rejected);
        answer = hook(*this);
        if (answer == 1 && result() != QDialog::Accepted && !TakeFields())
            answer = 2;
    } else {
        answer = exec() == QDialog::Accepted ? 1 : 2;
    }
    if (answer != 1)
        result_.clear();
    return answer;
}
