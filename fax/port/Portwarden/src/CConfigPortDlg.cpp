// The port setup dialog.
#include "CConfigPortDlg.h"

#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"

#include <devfinder/DevFinder.h>
#include <faxcommon/AddressLookup.h>
#include <faxcommon/LocalizeDialog.h>
#include <faxcommon/WindowUtil.h>

#include <plat/text.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <atomic>

namespace {

std::atomic<std::uint32_t>& CheckBoundOverride()
{
    static std::atomic<std::uint32_t> ms{0};
    return ms;
}

// A dialog-unit rectangle of the dialog's 8-point font in pixels.
QRect Dlu(int x, int y, int w, int h)
{
    return {x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8};
}

QPushButton* Button(QWidget* parent, const char* text, int id, const QRect& place)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::number(id));
    b->setGeometry(place);
    b->setAutoDefault(false);
    return b;
}

// A browser object of the interface; null when the class cannot be made.
template <class I> plat::com::ComPtr<I> MakeFinder()
{
    plat::com::ComPtr<I> finder;
    if (FAILED(CoCreateInstance(CLSID_DevFinder, nullptr, CLSCTX_ALL, finder)))
        return {};
    return finder;
}

} // namespace

CConfigPortDlg::CConfigPortDlg(bool portNameEditable, bool network, const std::wstring& deviceText,
                               bool communityAllowed, const std::wstring& community,
                               const std::wstring& portName)
    : CHelpWindowT(L"setup_port.htm"), portNameEditable_(portNameEditable), network_(network),
      communityAllowed_(communityAllowed), deviceText_(deviceText), community_(community), portName_(portName),
      localizer_(faxloc::ThisModule())
{
    localizer_.LoadForPreferredLanguages();
    setWindowTitle(QStringLiteral("Setup port"));
    auto* nameBox = new QGroupBox(QStringLiteral("Port name"), this);
    nameBox->setObjectName(QStringLiteral("209"));
    nameBox->setGeometry(Dlu(4, 5, 299, 32));
    portEdit_ = new QLineEdit(this);
    portEdit_->setObjectName(QStringLiteral("210"));
    portEdit_->setGeometry(Dlu(9, 15, 285, 14));
    auto* deviceBox = new QGroupBox(QStringLiteral("Select Fax Machine"), this);
    deviceBox->setObjectName(QStringLiteral("201"));
    deviceBox->setGeometry(Dlu(5, 40, 298, 62));
    local_ = new QRadioButton(QStringLiteral("Local"), this);
    local_->setObjectName(QStringLiteral("202"));
    local_->setGeometry(Dlu(10, 52, 105, 11));
    networkButton_ = new QRadioButton(QStringLiteral("Network"), this);
    networkButton_->setObjectName(QStringLiteral("203"));
    networkButton_->setGeometry(Dlu(10, 65, 129, 11));
    setting_ = Button(this, "Setting", 205, Dlu(217, 64, 77, 14));
    browse_ = Button(this, "Browse ...", 204, Dlu(217, 80, 77, 14));
    deviceEdit_ = new QLineEdit(this);
    deviceEdit_->setObjectName(QStringLiteral("206"));
    deviceEdit_->setGeometry(Dlu(21, 80, 187, 15));
    QPushButton* ok = Button(this, "OK", 1, Dlu(197, 111, 50, 14));
    ok->setDefault(true);
    ok_ = ok;
    checkingNote_ = new QLabel(this);
    checkingNote_->setObjectName(QStringLiteral("checkingNote"));
    checkingNote_->setGeometry(Dlu(63, 111, 130, 14));
    checkingNote_->setVisible(false);
    QPushButton* cancel = Button(this, "Cancel", 2, Dlu(253, 111, 50, 14));
    QPushButton* help = Button(this, "Help", faxui::IDHELP, Dlu(9, 111, 50, 14));
    setFixedSize(Dlu(0, 0, 309, 134).size());
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    ConnectHelpButton(help);
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(setting_, &QPushButton::clicked, this, [this] { OnSetting(); });
    connect(local_, &QRadioButton::clicked, this, [this] { OnLocalNetwork(); });
    connect(networkButton_, &QRadioButton::clicked, this, [this] { OnLocalNetwork(); });
    // A device text changed while its name is checked is checked again at the next OK.
    connect(deviceEdit_, &QLineEdit::textChanged, this, [this] { StopChecking(); });
    static const UINT checked = faxui::RegisterWindowMessage(L"CConfigPortDlg checked");
    messages_.Connect(this, [this](UINT message, quintptr, qintptr) {
        if (message == checked)
            OnChecked();
    });
    plat::ResolveQuery any;
    any.family = AF_UNSPEC;
    lookup_ = std::make_unique<plat::LatestLookup>(
        any, CheckBoundOverride() ? CheckBoundOverride().load() : kCheckBoundMs,
        [this](const std::string& name, int code, std::vector<plat::ResolvedAddress> found) {
            {
                std::lock_guard<std::mutex> l(answerLock_);
                answeredName_ = plat::fromCodePage(name);
                answeredFound_ = code == 0 && faxaddr::NamesDevice(found);
            }
            messages_.Post(checked);
        });
    OnInitDialog();
}

CConfigPortDlg::~CConfigPortDlg()
{
    lookup_->stop();
    localizer_.Unload();
}

void CConfigPortDlg::SetCheckBoundMsForTests(std::uint32_t ms)
{
    CheckBoundOverride() = ms;
}

void CConfigPortDlg::OnInitDialog()
{
    faxloc::LocalizeDialog(this, kDialogId, localizer_);
    faxui::SetDialogIconFromVersionInfo(this);
    portEdit_->setEnabled(portNameEditable_);
    portEdit_->setText(QString::fromStdWString(portName_));
    QRadioButton* chosen = network_ ? networkButton_ : local_;
    chosen->setChecked(true);
    chosen->setFocus();
    if (network_)
        deviceEdit_->setText(QString::fromStdWString(deviceText_));
    plat::com::ComPtr<IDevFinder> finder = MakeFinder<IDevFinder>();
    snmpUsable_ = finder && finder->CanUseSnmp() == S_OK;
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
    StopChecking();
    network_ = networkButton_->isChecked();
    deviceEdit_->setEnabled(network_);
    browse_->setEnabled(snmpUsable_ && network_);
    setting_->setEnabled(communityAllowed_ && snmpUsable_ && network_);
}

std::wstring CConfigPortDlg::Text(int id, const wchar_t* english) const
{
    std::wstring text = english;
    localizer_.GetString(id, text, english);
    return text;
}

void CConfigPortDlg::accept()
{
    if (!networkButton_->isChecked()) {
        deviceText_.clear();
        Finish();
        return;
    }
    if (Checking())
        return;
    const std::wstring typed = deviceEdit_->text().left(259).toStdWString();
    // An address text (or none) is judged as read; only a host name is looked up.
    const plat::ResolvedAddress numeric = faxaddr::ReadNumericAddress(typed);
    if (typed.empty() || numeric.family != AF_UNSPEC) {
        if (!faxaddr::NamesDevice({numeric})) {
            RefuseDevice();
            return;
        }
        deviceText_ = typed;
        Finish();
        return;
    }
    checking_ = typed;
    ok_->setEnabled(false);
    checkingNote_->setText(QString::fromStdWString(Text(kStringChecking, L"Checking the device name ...")));
    checkingNote_->setVisible(true);
    setCursor(Qt::BusyCursor);
    lookup_->lookUp(plat::toCodePage(typed));
}

void CConfigPortDlg::reject()
{
    StopChecking();
    QDialog::reject();
}

void CConfigPortDlg::OnChecked()
{
    std::wstring name;
    bool found = false;
    {
        std::lock_guard<std::mutex> l(answerLock_);
        name = answeredName_;
        found = answeredFound_;
    }
    if (!Checking() || name != checking_)
        return;
    StopChecking();
    if (!found) {
        RefuseDevice();
        return;
    }
    deviceText_ = name;
    Finish();
}

void CConfigPortDlg::StopChecking()
{
    if (!Checking())
        return;
    checking_.clear();
    ok_->setEnabled(true);
    checkingNote_->setVisible(false);
    unsetCursor();
}

void CConfigPortDlg::RefuseDevice()
{
    QVRMessageBox box(this, Text(kStringError, L"Error"),
                      Text(kStringCannotConnect, L"Cannot connect to device. Please, check the name of the "
                                                 L"device or its IP address is properly specified."),
                      0x10, L"");
    box.DoModal();
}

void CConfigPortDlg::Finish()
{
    network_ = networkButton_->isChecked();
    portName_ = portEdit_->text().left(259).toStdWString();
    QDialog::accept();
}

void CConfigPortDlg::OnBrowse()
{
    plat::com::ComPtr<IDevFinder2> finder2 = MakeFinder<IDevFinder2>();
    if (!finder2)
        return;
    if (networkButton_->isChecked())
        deviceText_ = deviceEdit_->text().left(259).toStdWString();
    BSTR device(deviceText_), community(community_), description, location, deviceId;
    HRESULT hr;
    bool withCommunity = false;
    plat::com::ComPtr<IDevFinder4> finder4;
    plat::com::ComPtr<IDevFinder3> finder3;
    if (SUCCEEDED(finder2->QueryInterface(IDevFinder4::iid, reinterpret_cast<void**>(finder4.put())))) {
        hr = finder4->DoModal4(this, &device, &community, &description, &location, &deviceId);
        withCommunity = true;
    } else if (SUCCEEDED(finder2->QueryInterface(IDevFinder3::iid, reinterpret_cast<void**>(finder3.put())))) {
        hr = finder3->DoModal3(this, &device, &description, &location, &deviceId);
    } else {
        hr = finder2->DoModal2(this, &device);
    }
    if (hr != S_OK)
        return;
    deviceText_ = device.str().substr(0, 259);
    deviceEdit_->setText(QString::fromStdWString(deviceText_));
    if (withCommunity)
        community_ = community.str();
    if (!description.str().empty())
        description_ = description.str();
    if (!location.str().empty())
        location_ = location.str();
    if (!deviceId.str().empty())
        deviceId_ = deviceId.str();
}

void CConfigPortDlg::OnSetting()
{
    plat::com::ComPtr<IDevFinder4> finder = MakeFinder<IDevFinder4>();
    if (!finder)
        return;
    BSTR community(community_);
    if (finder->ShowSettings(this, &community) == S_OK && !community.str().empty())
        community_ = community.str();
}
