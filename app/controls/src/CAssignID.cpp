#include "controls/CAssignID.h"

#include "controls/DialogHook.h"
#include "controls/DialogSkin.h"
#include "controls/IDialogHost.h"

#include "plat/folders.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardPaths>

#include <mutex>

namespace {

std::mutex g_hookLock;
CAssignID::TestHook g_hook;
CAssignID::BrowseHook g_browseHook;

// A dialog text in the user's language.
QString text(const wchar_t* english)
{
    return QString::fromStdWString(DialogText(english));
}

// A label with its control id.
QLabel* label(QWidget* parent, const char* id, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(id);
    return l;
}

} // namespace

CAssignID::CAssignID(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(text(L"Select File"));
    pathField_ = new QLineEdit(this);
    pathField_->setObjectName("1043");
    pathField_->setReadOnly(true);
    browse_ = new QPushButton(QStringLiteral("..."), this);
    browse_->setObjectName("1044");
    idField_ = new QLineEdit(QStringLiteral("0"), this);
    idField_->setObjectName("1046");
    idField_->setMaxLength(kIdLength);
    idField_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), idField_));
    send_ = new QPushButton(text(L"Send"), this);
    send_->setObjectName("1048");
    send_->setDefault(true);
    send_->setEnabled(false);
    auto* cancel = new QPushButton(text(L"Cancel"), this);
    cancel->setObjectName("2");

    auto* grid = new QGridLayout(this);
    grid->addWidget(label(this, "32796", text(L"File name:")), 0, 0);
    grid->addWidget(pathField_, 0, 1);
    grid->addWidget(browse_, 0, 2);
    grid->addWidget(label(this, "1045", text(L"Identification Number:")), 1, 0);
    grid->addWidget(idField_, 1, 1);
    grid->addWidget(label(this, "1047", text(L"Note: This ID is ignored when the file has own ID.")), 2, 0, 1,
                    3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(send_);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 3);

    SkinDialog(*this);
    if (DialogHost()->IsRightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
    connect(send_, &QPushButton::clicked, this, [this] { Send(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces the choice; the path shows its last file and Send is on.
void CAssignID::SetFiles(const std::vector<std::wstring>& files)
{
    if (files.empty())
        return;
    chosen_ = files;
    pathField_->setText(QString::fromStdWString(files.back()));
    send_->setEnabled(true);
}

void CAssignID::SetID(int id)
{
    idField_->setText(QString::number(id));
}

// An open-file dialog for one or more existing files, starting in the user's documents.
void CAssignID::Browse()
{
    QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(this, text(L"Open"), start, text(L"All files (*.*)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    BrowseHook hook;
    {
        std::lock_guard<std::mutex> l(g_hookLock);
        hook = g_browseHook;
    }
    std::vector<std::wstring> files;
    if (hook) {
        if (!hook(dialog, files))
            return;
    } else {
        if (dialog.exec() != QDialog::Accepted)
            return;
        for (const QString& f : dialog.selectedFiles())
            files.push_back(f.toStdWString());
    }
    SetFiles(files);
}

// Takes the number and the choice and ends with OK; a field that is no number keeps the dialog open.
void CAssignID::Send()
{
    bool number = false;
    const int id = idField_->text().toInt(&number);
    if (!number) {
        DialogHost()->ShowLocalizedMessageBox(L"Please enter an integer.", IDialogHost::kIconExclamation,
                                              this);
        idField_->setFocus();
        return;
    }
    id_ = id;
    files_ = chosen_;
    path_ = files_.empty() ? std::wstring() : files_.back();
    accept();
}

// Runs the dialog (or its test hook, whose OK is a press of Send); Cancel takes nothing.
int CAssignID::DoModal()
{
    TestHook hook;
    {
        std::lock_guard<std::mutex> l(g_hookLock);
        hook = g_hook;
    }
    if (!hook)
        return exec() == QDialog::Accepted ? kIdOk : kIdCancel;
    setResult(QDialog::Rejected);
    if (hook(*this) != kIdOk)
        return kIdCancel;
    if (result() != QDialog::Accepted)
        Send();
    return result() == QDialog::Accepted ? kIdOk : kIdCancel;
}

void CAssignID::SetTestHook(TestHook hook)
{
    std::lock_guard<std::mutex> l(g_hookLock);
    g_hook = std::move(hook);
}

void CAssignID::SetBrowseHook(BrowseHook hook)
{
    std::lock_guard<std::mutex> l(g_hookLock);
    g_browseHook = std::move(hook);
}
