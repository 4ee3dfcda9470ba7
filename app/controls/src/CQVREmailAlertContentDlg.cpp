#include "controls/CQVREmailAlertContentDlg.h"

#include "controls/DialogData.h"
#include "controls/DialogHook.h"

#include "common/XmlText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CQVREmailAlertContentDlg::CQVREmailAlertContentDlg(const std::wstring& contentXml, QWidget* parent)
    : QDialog(parent)
{
    DialogData data(contentXml);
    // Only the exact text "1" includes a field.
    auto flag = [&](const wchar_t* name) {
        std::wstring v;
        return XmlText::GetTagValue(contentXml, name, v) && v == L"1";
    };
    title_ = new QLineEdit(QString::fromStdWString(data.Get("/content/title")), this);
    introduction_ = new QPlainTextEdit(QString::fromStdWString(data.Get("/content/introduction")), this);
    conclusion_ = new QPlainTextEdit(QString::fromStdWString(data.Get("/content/conclusion")), this);
    hostName_ = new QCheckBox(tr("Host name"), this);
    hostName_->setChecked(flag(L"hostname"));
    ipAddress_ = new QCheckBox(tr("IP address"), this);
    ipAddress_->setChecked(flag(L"ipaddr"));
    userName_ = new QCheckBox(tr("User name"), this);
    userName_->setChecked(flag(L"username"));
    auto* form = new QFormLayout;
    form->addRow(tr("Title"), title_);
    form->addRow(tr("Introduction"), introduction_);
    form->addRow(QString(), hostName_);
    form->addRow(QString(), ipAddress_);
    form->addRow(QString(), userName_);
    form->addRow(tr("Closing message"), conclusion_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    AddOkCancel(*this, layout);
}

// The six elements in order, the flags as "1" or "0".
std::wstring CQVREmailAlertContentDlg::ContentText() const
{
    std::wstring text;
    XmlText::SetTagValue(text, L"title", title_->text().toStdWString());
    XmlText::SetTagValue(text, L"introduction", introduction_->toPlainText().toStdWString());
    XmlText::SetTagValue(text, L"hostname", hostName_->isChecked() ? L"1" : L"0");
    XmlText::SetTagValue(text, L"ipaddr", ipAddress_->isChecked() ? L"1" : L"0");
    XmlText::SetTagValue(text, L"username", userName_->isChecked() ? L"1" : L"0");
    XmlText::SetTagValue(text, L"conclusion", conclusion_->toPlainText().toStdWString());
    return text;
}

// Runs the dialog; OK takes the content text.
int CQVREmailAlertContentDlg::DoModal()
{
    int result = DialogHook<CQVREmailAlertContentDlg>::Run(*this);
    if (result == 1)
        result_ = ContentText();
    return result;
}
