#include "controls/S2PCSingleUserConfirmDlg.h"

#include "controls/DialogSkin.h"
#include "controls/IDialogHost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr wchar_t kMessage[] =
    L"This device accepts only one person for Scan to PC. Currently ^[USER]^ is using this device for Scan "
    L"to "
    L"PC function. Do you want to use this device for Scan to PC function instead of the user?";

// The translation when one is produced, whatever its length; else the text.
std::wstring translated(const std::wstring& text)
{
    std::wstring out;
    return DialogHost()->GetLocalizedText(text, out) ? out : text;
}

} // namespace

S2PCSingleUserConfirmDlg::S2PCSingleUserConfirmDlg(std::wstring userName, QWidget* parent)
    : QDialog(parent), userName_(std::move(userName))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Confirmation"));
    message_ = new QLabel(QString::fromWCharArray(kMessage), this);
    message_->setObjectName("1129");
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    use_ = new QPushButton(QStringLiteral("Use this device"), this);
    use_->setObjectName("1");
    use_->setDefault(true);
    no_ = new QPushButton(QStringLiteral("No"), this);
    no_->setObjectName("2");
    connect(use_, &QPushButton::clicked, this, &QDialog::accept);
    connect(no_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(use_);
    buttons->addWidget(no_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

// The caption, the message with the quoted name in place of its tag, the buttons; the template
// text stays where no translation is produced.
void S2PCSingleUserConfirmDlg::InitDialog()
{
    if (initialised_)
        return;
    initialised_ = true;
    IDialogHost* host = DialogHost();
    setWindowTitle(QString::fromStdWString(translated(windowTitle().toStdWString())));
    std::wstring text;
    if (host->GetLocalizedTextWithTags(message_->text().toStdWString(), L"^[USER]^",
                                       L"^[\"" + userName_ + L"\"]^", text))
        message_->setText(QString::fromStdWString(text));
    use_->setText(QString::fromStdWString(translated(use_->text().toStdWString())));
    no_->setText(QString::fromStdWString(translated(no_->text().toStdWString())));
    SkinDialog(*this);
    setLayoutDirection(host->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

// Initialises, then runs the dialog or its hook.
int S2PCSingleUserConfirmDlg::DoModal()
{
    InitDialog();
    return UserHook<S2PCSingleUserConfirmDlg>::Run(*this);
}
