#include "controls/CAssignID.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <mutex>

namespace {

std::mutex g_hookLock;
CAssignID::TestHook g_hook;

} // namespace

CAssignID::CAssignID(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(tr("Assign ID"));
    pathField_ = new QLineEdit(this);
    pathField_->setObjectName("1043");
    idField_ = new QSpinBox(this);
    idField_->setObjectName("1046");
    idField_->setRange(0, 32767);
    auto* browseButton = new QPushButton(tr("Browse..."), this);
    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(pathField_);
    pathRow->addWidget(browseButton);
    auto* form = new QFormLayout;
    form->addRow(tr("File"), pathRow);
    form->addRow(tr("ID"), idField_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Sets the chosen files and shows the first in the path field.
void CAssignID::SetFiles(const std::vector<std::wstring>& files)
{
    chosen_ = files;
    pathField_->setText(files.empty() ? QString() : QString::fromStdWString(files.front()));
}

// Lets the user pick one or more files.
void CAssignID::browse()
{
    QStringList picked = QFileDialog::getOpenFileNames(this, tr("Select files"));
    if (picked.isEmpty())
        return;
    std::vector<std::wstring> files;
    for (const QString& f : picked)
        files.push_back(f.toStdWString());
    SetFiles(files);
}

// Takes the path field, the identifier and the files; a typed path alone counts as one file.
void CAssignID::takeFields()
{
    path_ = pathField_->text().toStdWString();
    id_ = idField_->value();
    files_ = chosen_;
    if (files_.empty() && !path_.empty())
        files_.push_back(path_);
}

// Runs the dialog (or its test hook) and takes the fields on OK.
int CAssignID::DoModal()
{
    TestHook hook;
    {
        std::lock_guard<std::mutex> l(g_hookLock);
        hook = g_hook;
    }
    int result = hook ? hook(*this) : (exec() == QDialog::Accepted ? kIdOk : kIdCancel);
    if (result != kIdOk)
        return kIdCancel;
    takeFields();
    return kIdOk;
}

void CAssignID::SetTestHook(TestHook hook)
{
    std::lock_guard<std::mutex> l(g_hookLock);
    g_hook = std::move(hook);
}
