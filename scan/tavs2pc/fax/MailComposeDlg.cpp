// The compose dialog of the fax-to-PC mail.
#include "MailComposeDlg.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace s2pcfax {

MailComposeDlg::MailComposeDlg(const std::wstring& to, const std::vector<std::wstring>& attachments, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New Message"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    to_ = new QLineEdit(QString::fromStdWString(to), this);
    subject_ = new QLineEdit(this);
    QStringList names;
    for (const std::wstring& a : attachments)
        names << QFileInfo(QString::fromStdWString(a)).fileName();
    attachments_ = new QLabel(names.join(QStringLiteral("; ")), this);
    attachments_->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("To:"), to_);
    form->addRow(QStringLiteral("Subject:"), subject_);
    form->addRow(QStringLiteral("Attached:"), attachments_);
    layout->addLayout(form);
    text_ = new QPlainTextEdit(this);
    layout->addWidget(text_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    send_ = buttons->addButton(QStringLiteral("Send"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 360);
}

int MailComposeDlg::Run()
{
    return DialogHook<MailComposeDlg>::Run(*this);
}

std::vector<std::string> MailComposeDlg::Recipients() const
{
    std::vector<std::string> out;
    for (const QString& part : to_->text().split(QRegularExpression(QStringLiteral("[,;]")))) {
        const QString address = part.trimmed();
        if (!address.isEmpty())
            out.push_back(address.toStdString());
    }
    return out;
}

std::string MailComposeDlg::Subject() const
{
    return subject_->text().toStdString();
}

std::string MailComposeDlg::Text() const
{
    return text_->toPlainText().toStdString();
}

} // namespace s2pcfax
