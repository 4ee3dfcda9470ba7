#include "controls/CQVREmailAlertContentDlg.h"

#include "controls/DialogData.h"
#include "controls/DialogHook.h"
#include "controls/DialogSkin.h"
#include "controls/IDialogHost.h"

#include "common/XmlText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A dialog text in the user's language, with its control id.
template <class W> W* control(QWidget* parent, const char* id, const wchar_t* english)
{
    auto* w = new W(QString::fromStdWString(DialogText(english)), parent);
    w->setObjectName(id);
    return w;
}

// A caller's text as the edit holds it: translated when it can be, one LF per line end.
QString editText(const std::wstring& text)
{
    QString t = QString::fromStdWString(DialogText(text));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

// An edit's text with CR LF line ends.
std::wstring withCrLf(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return t.toStdWString();
}

} // namespace

CQVREmailAlertContentDlg::CQVREmailAlertContentDlg(const std::wstring& contentXml, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QString::fromStdWString(DialogText(L"Configure Email Alert Contents")));
    DialogData data(contentXml);
    // Only the exact text "1" includes a detail; read from the raw text, parsed or not.
    auto flag = [&](const wchar_t* name) {
        std::wstring v;
        return XmlText::GetTagValue(contentXml, name, v) && v == L"1";
    };
    title_ = new QLineEdit(editText(data.Get("/content/title")), this);
    title_->setObjectName("1137");
    introduction_ = new QPlainTextEdit(editText(data.Get("/content/introduction")), this);
    introduction_->setObjectName("1040");
    conclusion_ = new QPlainTextEdit(editText(data.Get("/content/conclusion")), this);
    conclusion_->setObjectName("1138");
    hostName_ = control<QCheckBox>(this, "1035", L"Host Computer Name");
    hostName_->setChecked(flag(L"hostname"));
    ipAddress_ = control<QCheckBox>(this, "1130", L"IP Address");
    ipAddress_->setChecked(flag(L"ipaddr"));
    ipAddress_->setEnabled(false);
    ipAddress_->hide();
    userName_ = control<QCheckBox>(this, "1131", L"User Name");
    userName_->setChecked(flag(L"username"));
    title0_ = title_->text();
    introduction0_ = introduction_->toPlainText();
    conclusion0_ = conclusion_->toPlainText();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(control<QLabel>(this, "1132", L"Email Title:"));
    layout->addWidget(title_);
    layout->addWidget(control<QLabel>(this, "1133", L"Body:"));
    layout->addWidget(control<QLabel>(this, "1134", L"Introduction Message:"));
    layout->addWidget(introduction_);
    auto* sender = control<QGroupBox>(this, "1135", L"Email Sender Information to be included in Email Body");
    auto* senderRows = new QVBoxLayout(sender);
    senderRows->addWidget(hostName_);
    senderRows->addWidget(ipAddress_);
    senderRows->addWidget(userName_);
    layout->addWidget(sender);
    layout->addWidget(control<QLabel>(this, "1136", L"Closing Message:"));
    layout->addWidget(conclusion_);
    preview_ = control<QPushButton>(this, "1072", L"Preview");
    ok_ = control<QPushButton>(this, "1", L"OK");
    ok_->setDefault(true);
    ok_->setEnabled(false);
    auto* cancel = control<QPushButton>(this, "2", L"Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(preview_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    if (DialogHost()->IsRightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    if (DialogHost()->IsLongTextLanguage())
        preview_->setMinimumWidth(preview_->sizeHint().width() + 70);
    SkinDialog(*this);

    auto changed = [this] { ok_->setEnabled(true); };
    connect(title_, &QLineEdit::textEdited, this, [this, changed](const QString& t) {
        if (t.size() > kTitleLimit && t.size() > title0_.size()) {
            title_->setText(title0_); // typing stops at the limit
            return;
        }
        title0_ = t;
        changed();
    });
    connect(introduction_, &QPlainTextEdit::textChanged, this, [this, changed] {
        Limit(introduction_, introduction0_);
        changed();
    });
    connect(conclusion_, &QPlainTextEdit::textChanged, this, [this, changed] {
        Limit(conclusion_, conclusion0_);
        changed();
    });
    for (QCheckBox* box : {hostName_, ipAddress_, userName_})
        connect(box, &QCheckBox::clicked, this, changed);
    connect(preview_, &QPushButton::clicked, this, [this] { Preview(); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Undoes an edit that takes a message past its limit.
void CQVREmailAlertContentDlg::Limit(QPlainTextEdit* edit, QString& before)
{
    const QString now = edit->toPlainText();
    if (now.size() > kMessageLimit && now.size() > before.size()) {
        QSignalBlocker block(edit);
        edit->setPlainText(before);
        edit->moveCursor(QTextCursor::End);
        return;
    }
    before = now;
}

// The six elements in order, the flags as "1" or "0".
std::wstring CQVREmailAlertContentDlg::ContentText() const
{
    std::wstring text;
    XmlText::SetTagValue(text, L"title", title_->text().toStdWString());
    XmlText::SetTagValue(text, L"introduction", withCrLf(introduction_->toPlainText()));
    XmlText::SetTagValue(text, L"hostname", hostName_->isChecked() ? L"1" : L"0");
    XmlText::SetTagValue(text, L"ipaddr", ipAddress_->isChecked() ? L"1" : L"0");
    XmlText::SetTagValue(text, L"username", userName_->isChecked() ? L"1" : L"0");
    XmlText::SetTagValue(text, L"conclusion", withCrLf(conclusion_->toPlainText()));
    return text;
}

// The content to the alert settings, then their preview popup; the dialog stays as it is.
void CQVREmailAlertContentDlg::Preview()
{
    std::wstring reply;
    DialogHost()->OnExternalEvent(L"alertsettings.editemailcontent", L"setcontent", ContentText(), reply);
    std::wstring shown;
    XmlText::SetTagValue(shown, L"screenid", L"AlertEmailPreview");
    std::wstring dialogData = L"<dlgdata>" + shown + L"</dlgdata>";
    DialogHost()->ShowModalDlg(L"DHTML_DLG", dialogData, reply);
}

// Runs the dialog; OK takes the content text.
int CQVREmailAlertContentDlg::DoModal()
{
    int result = DialogHook<CQVREmailAlertContentDlg>::Run(*this);
    if (result == 1)
        result_ = ContentText();
    return result;
}
