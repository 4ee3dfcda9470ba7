// The port setup dialog.
#include "CConfigPortDlg.h"

#include "controls/DialogHook.h"

#include <plat/text.h>

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CConfigPortDlg::CConfigPortDlg(bool portNameEditable, bool network, const std::wstring& deviceText,
                               bool communityAllowed, const std::wstring& community,
                               const std::wstring& portName)
    : portNameEditable_(portNameEditable), network_(network), communityAllowed_(communityAllowed),
      deviceText_(deviceText), community_(community), portName_(portName)
{
    setWindowTitle(QStringLiteral("Setup port"));
    auto* layout = new QVBoxLayout(this);
    auto* nameBox = new QGroupBox(QStringLiteral("Port name"), this);
    auto* nameLayout = new QVBoxLayout(nameBox);
    portEdit_ = new QLineEdit(QString::fromStdWString(portName_), nameBox);
    portEdit_->setObjectName(QStringLiteral("PortName"));
    portEdit_->setEnabled(portNameEditable_);
    nameLayout->addWidget(portEdit_);
    layout->addWidget(nameBox);
    auto* deviceBox = new QGroupBox(QStringLiteral("Select Fax Machine"), this);
    auto* deviceLayout = new QVBoxLayout(deviceBox);
    local_ = new QRadioButton(QStringLiteral("Local"), deviceBox);
    local_->setObjectName(QStringLiteral("Local"));
    networkButton_ = new QRadioButton(QStringLiteral("Network"), deviceBox);
    networkButton_->setObjectName(QStringLiteral("Network"));
    deviceEdit_ = new QLineEdit(deviceBox);
    deviceEdit_->setObjectName(QStringLiteral("Device"));
    deviceLayout->addWidget(local_);
    deviceLayout->addWidget(networkButton_);
    deviceLayout->addWidget(deviceEdit_);
    layout->addWidget(deviceBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    (network_ ? networkButton_ : local_)->setChecked(true);
    if (network_)
        deviceEdit_->setText(QString::fromStdWString(deviceText_));
    connect(local_, &QRadioButton::toggled, this, [this] { OnLocalNetwork(); });
    OnLocalNetwork();
}

int CConfigPortDlg::DoModal(QWidget* owner)
{
    if (owner)
        setParent(owner, windowFlags() | Qt::Dialog);
    return DialogHook<CConfigPortDlg>::Run(*this);
}

std::wstring CConfigPortDlg::GetDeviceName() const
{
    return network_ ? deviceText_ : std::wstring();
}

std::wstring CConfigPortDlg::GetCommunity() const
{
    return network_ ? community_ : std::wstring();
}

void CConfigPortDlg::SetPortName(const std::wstring& name)
{
    portEdit_->setText(QString::fromStdWString(name));
}

void CConfigPortDlg::SelectNetwork(bool network)
{
    (network ? networkButton_ : local_)->setChecked(true);
    OnLocalNetwork();
}

void CConfigPortDlg::SetDeviceText(const std::wstring& text)
{
    deviceEdit_->setText(QString::fromStdWString(text));
}

void CConfigPortDlg::OnLocalNetwork()
{
    network_ = networkButton_->isChecked();
    deviceEdit_->setEnabled(network_);
}

// OK takes the device text (empty for a local device) and the port name.
void CConfigPortDlg::accept()
{
    deviceText_ = network_ ? deviceEdit_->text().left(259).toStdWString() : std::wstring();
    portName_ = portEdit_->text().left(259).toStdWString();
    QDialog::accept();
}
