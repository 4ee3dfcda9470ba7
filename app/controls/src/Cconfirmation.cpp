#include "controls/Cconfirmation.h"

#include "controls/DialogHook.h"
#include "controls/DialogSkin.h"
#include "controls/IDialogHost.h"

#include "plat/text.h"
#include "plat/xml.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A decimal attribute; the fallback when absent or not a number.
int number(const std::wstring& text, int fallback)
{
    bool ok = false;
    int n = QString::fromStdWString(text).toInt(&ok);
    return ok ? n : fallback;
}

// "^[" value "]^": a tag value inserted untranslated.
std::wstring tagValue(const QString& value)
{
    return L"^[" + value.toStdWString() + L"]^";
}

} // namespace

Cconfirmation::Cconfirmation(const std::wstring& first, const std::wstring& description,
                             const std::wstring& mode, QWidget* parent)
    : QDialog(parent), first_(first), description_(description), verifying_(mode == L"Off")
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Title"));
    passCodeLabel_ = new QLabel(QStringLiteral("Password(4 digits)"), this);
    passCodeLabel_->setObjectName("1103");
    passCodeEdit_ = new QLineEdit(this);
    passCodeEdit_->setObjectName("1061");
    passCodeEdit_->setEchoMode(QLineEdit::Password);
    confirmLabel_ = new QLabel(QStringLiteral("Confirm Password"), this);
    confirmLabel_->setObjectName("1114");
    confirmEdit_ = new QLineEdit(this);
    confirmEdit_->setObjectName("1063");
    confirmEdit_->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* grid = new QGridLayout(this);
    grid->addWidget(passCodeLabel_, 0, 0);
    grid->addWidget(passCodeEdit_, 0, 1);
    grid->addWidget(confirmLabel_, 1, 0);
    grid->addWidget(confirmEdit_, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    if (DialogHost()->IsRightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    SkinDialog(*this);
    ReadDescription();
}

// Labels, limits, minimum and allowed characters from the description; without a description the
// template texts stay and digits are the allowed characters, as the template's label says.
void Cconfirmation::ReadDescription()
{
    allowed_ = L"0123456789";
    passCodeEdit_->setMaxLength(4);
    plat::xml::DocPtr doc =
        description_.empty() ? nullptr : std::move(plat::xml::parseMemory(plat::toUtf8(description_)).doc);
    if (!doc)
        return;
    auto attribute = [&](const char* path, const char* name, std::wstring& out) {
        xmlNode* n = plat::xml::selectSingle(doc.get(), path);
        std::string value;
        if (n == nullptr || !plat::xml::attribute(n, name, value))
            return false;
        out = plat::fromUtf8(value);
        return true;
    };
    std::wstring text;
    if (attribute("//PassCodePopup", "STRING", text))
        setWindowTitle(QString::fromStdWString(text));
    if (xmlNode* n = plat::xml::selectSingle(doc.get(), "//AllowedCharacters"))
        allowed_ = plat::fromUtf8(plat::xml::textOf(n));
    attribute("//PassCode", "CURRENT", passCode_);
    if (verifying_) {
        confirmLabel_->hide();
        confirmEdit_->hide();
    }
    if (attribute("//PassCode", "STRING", text))
        passCodeLabel_->setText(QString::fromStdWString(text));
    int limit = 4;
    if (attribute("//PassCode", "MAX", text))
        limit = number(text, limit);
    passCodeEdit_->setMaxLength(limit);
    if (attribute("//PassCode", "MIN", text))
        minimum_ = number(text, 0);
    if (attribute("//Confirm_PassCode", "STRING", text))
        confirmLabel_->setText(QString::fromStdWString(text));
    confirmEdit_->setMaxLength(attribute("//Confirm_PassCode", "MAX", text) ? number(text, limit) : limit);
}

// Allowed characters only, at least the minimum count.
bool Cconfirmation::CheckField(const QString& text, const QLabel* label)
{
    const std::wstring value = text.toStdWString();
    if (value.find_first_not_of(allowed_) != std::wstring::npos) {
        DialogHost()->ShowMessageBoxWithTags(L"^[Name]^ field only allows ^[VALID]^", L"^[Name]^^[VALID]^",
                                             tagValue(label->text()) +
                                                 tagValue(QString::fromStdWString(allowed_)),
                                             IDialogHost::kIconExclamation, this);
        return false;
    }
    if (static_cast<int>(text.size()) < minimum_) {
        DialogHost()->ShowMessageBoxWithTags(L"^[Name]^ should be more than ^[COUNT]^ characters",
                                             L"^[Name]^^[COUNT]^",
                                             tagValue(label->text()) + tagValue(QString::number(minimum_)),
                                             IDialogHost::kIconExclamation, this);
        return false;
    }
    return true;
}

// The checks in order; the first that fails warns and keeps the dialog open.
void Cconfirmation::OnOK()
{
    const bool confirming = !confirmEdit_->isHidden();
    const QString confirmation = confirmEdit_->text();
    const QString entry = passCodeEdit_->text();
    if (confirming && !CheckField(confirmation, confirmLabel_))
        return;
    if (!CheckField(entry, passCodeLabel_))
        return;
    // A new pass code is taken only when both fields agree, an empty confirmation included.
    if (confirming && confirmation != entry) {
        DialogHost()->ShowMessageBoxWithTags(
            L"^[Name1]^ and ^[Name2]^ do not match, please verify", L"^[Name1]^^[Name2]^",
            tagValue(passCodeLabel_->text()) + tagValue(confirmLabel_->text()), IDialogHost::kIconExclamation,
            this);
        return;
    }
    if (!confirming && entry.toStdWString() != passCode_) {
        DialogHost()->ShowLocalizedMessageBox(L"Please enter valid password.", IDialogHost::kIconExclamation,
                                              this);
        return;
    }
    passCode_ = entry.toStdWString();
    done(confirming ? kIdOk : kIdYes);
}

// Runs the dialog; the hook answers in place of the user.
int Cconfirmation::DoModal()
{
    if (auto hook = DialogHook<Cconfirmation>::Get()) {
        setResult(0);
        int answer = hook(*this);
        return result() != 0 ? result() : answer;
    }
    int r = exec();
    return r == kIdOk || r == kIdYes ? r : kIdCancel;
}
