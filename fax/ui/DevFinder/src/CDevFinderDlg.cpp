// The browser's dialog.
#include "CDevFinderDlg.h"

#include "controls/DialogHook.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CDevFinderDlg::CDevFinderDlg(QWidget* owner, bool withDevice, const std::wstring& device,
                             const std::wstring& community)
    : QDialog(owner)
{
    setWindowTitle(withDevice ? QStringLiteral("Select Fax Machine") : QStringLiteral("SNMP Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    if (withDevice) {
        device_ = new QLineEdit(QString::fromStdWString(device), this);
        device_->setObjectName(QStringLiteral("Device"));
        form->addRow(QStringLiteral("Device name or IP address:"), device_);
    }
    community_ = new QLineEdit(QString::fromStdWString(community), this);
    community_->setObjectName(QStringLiteral("Community"));
    form->addRow(QStringLiteral("SNMP community:"), community_);
    layout->addLayout(form);
    AddOkCancel(*this, layout);
}

int CDevFinderDlg::DoModal()
{
    return DialogHook<CDevFinderDlg>::Run(*this);
}

std::wstring CDevFinderDlg::Device() const
{
    return device_ ? device_->text().trimmed().toStdWString() : std::wstring();
}

std::wstring CDevFinderDlg::Community() const
{
    return community_->text().toStdWString();
}
