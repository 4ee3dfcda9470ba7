// The send options dialog.
#include "CFaxParsDlg.h"

#include "CCoverPageStyleDlg.h"
#include "CFaxPageImage.h"
#include "CFaxPreviewDlg.h"
#include "CFaxSendDlg.h"
#include "CoverPage.h"
#include "FaxDialogsText.h"
#include "FaxImageFetch.h"
#include "FaxRequests.h"
#include "FaxImageFile.h"
#include "NfpTempFile.h"

#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "plat/path.h"

#include <faxcommon/AddressLookup.h>
#include <faxcommon/Beep.h>
#include <faxcommon/DeviceIdText.h>
#include <faxcommon/FaxCredentials.h>
#include <faxcommon/FaxNumbers.h>
#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/LocalizeDialog.h>
#include <faxcommon/Localizer.h>
#include <faxcommon/RegistryUtil.h>
#include <faxcommon/WindowUtil.h>
#include <faxcommon/MiboPhonebookControl.h>
#include <faxcommon/PipeClient.h>
#include <faxcore/TelvoLib.h>

#include <plat/library.h>
#include <plat/resolve.h>
#include <plat/text.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <netdb.h>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

namespace {

constexpr std::size_t kRecipientsUnits = 750;
constexpr std::size_t kImageHeaderSize = 16;
constexpr unsigned MB_OK = 0x0, MB_YESNO = 0x4, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20;
constexpr int IDYES = 6;
// The device engine's property of a device's location.
constexpr ULONG kPropLocation = 4;
// The port's device is asked within this (its SNMP question gives up well before).
constexpr std::uint32_t kDeviceQuestionMs = 15000;
// The kinds of the device question.
enum DeviceAsk { LocalDevice = 1, NetworkDevice };

// The port setup exports of the port monitor.
using ShowConfigurePortDlgFn = HRESULT (*)(const wchar_t*, wchar_t*, BOOL*);
using ShowConfigurePortDlgExFn = HRESULT (*)(void*, const wchar_t*, wchar_t*, BOOL*);
using ShowConfigurePortDlgEx2Fn = HRESULT (*)(void*, const wchar_t*, wchar_t*, BOOL*, BSTR*, BSTR*, BSTR*);
using ShowConfigurePortDlgEx3Fn = HRESULT (*)(void*, const wchar_t*, wchar_t*, wchar_t*, BOOL*, BSTR*, BSTR*,
                                              BSTR*);

std::mutex& PhonebookLock()
{
    static std::mutex m;
    return m;
}

std::filesystem::path& PhonebookOverride()
{
    static std::filesystem::path p;
    return p;
}

std::atomic<std::uint32_t>& ImageExchangeOverride()
{
    static std::atomic<std::uint32_t> ms{0};
    return ms;
}

std::filesystem::path& PortMonitorOverride()
{
    static std::filesystem::path p;
    return p;
}

// "address (location)", or the address alone without a location.
std::wstring WithLocation(const std::wstring& address, const std::wstring& location)
{
    return location.empty() ? address : address + L" (" + location + L")";
}

// The cover page's language: the machine's "LangID" when set, else the locale's.
WORD CoverLanguage(WORD fallback)
{
    const DWORD machine = faxutil::RegReadDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\CALDER\\PC Fax", L"LangID", 0);
    if ((machine & 0xFFFF) != 0)
        return static_cast<WORD>(machine & 0xFFFF);
    const faxloc::LANGID id = faxloc::LocaleMessagesLanguage();
    return id ? id : fallback;
}

// The page size of a fax image's first page; none when it cannot be read.
QSize FirstPageSize(const std::filesystem::path& file)
{
    std::unique_ptr<CFaxPageImage> image = CFaxPageImage::Load(file);
    if (!image || image->PageCount() == 0 || !image->SelectPage(0))
        return {};
    return image->CurrentSize();
}

// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::filesystem::path& file, std::string& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

} // namespace

// What the device engine told of the port's device; filled on the device question's thread.
struct CFaxParsDlg::DeviceAnswer {
    bool engine = false; // the device engine was made
    std::wstring deviceId, location;
    std::wstring model; // the local device's

    // The network device at the numeric address (none: it is not asked), asked with the community
    // when one is set.
    HRESULT AskNetwork(const std::wstring& address, const std::wstring& community)
    {
        plat::com::ComPtr<ITelvoManager> device;
        HRESULT hr = CoCreateInstance(CLSID_DeviceEngine, nullptr, CLSCTX_ALL, device);
        if (FAILED(hr) || !device)
            return FAILED(hr) ? hr : E_FAIL;
        engine = true;
        if (address.empty())
            return E_FAIL;
        if (!community.empty()) {
            plat::com::ComPtr<ICommunity> set;
            if (SUCCEEDED(device->QueryInterface(ICommunity::iid, reinterpret_cast<void**>(set.put()))))
                set->SetCommunityName(BSTR(community));
        }
        BSTR model, id, where;
        hr = device->QueryDeviceInfo(BSTR(address), &model, &id);
        deviceId = id.str();
        if (SUCCEEDED(hr)) {
            device->GetDeviceProperty(BSTR(address), kPropLocation, &where);
            location = where.str();
        }
        return hr;
    }

    // The first attached fax device's model (each is asked for its device id).
    HRESULT AskLocal()
    {
        plat::com::ComPtr<ILocFaxManager> local;
        HRESULT hr = CoCreateInstance(CLSID_DeviceEngine, nullptr, CLSCTX_ALL, local);
        if (FAILED(hr) || !local)
            return FAILED(hr) ? hr : E_FAIL;
        engine = true;
        plat::com::ComPtr<IEnumString> faxes;
        wchar_t* port = nullptr;
        ULONG fetched = 0;
        hr = local->EnumLocalFaxes(faxes.put());
        if (FAILED(hr) || !faxes || FAILED(faxes->Reset()) || faxes->Next(1, &port, &fetched) != S_OK ||
            !port)
            return FAILED(hr) ? hr : S_FALSE;
        BSTR maker, name, id, portName;
        unsigned short vid = 0, pid = 0;
        hr = local->GetLocalFaxInfo(BSTR(std::wstring(port)), &maker, &name, &id, &portName, &vid, &pid);
        if (SUCCEEDED(hr))
            model = name.str();
        CoTaskMemFree(port);
        return hr;
    }
};

CFaxParsDlg::CFaxParsDlg(const std::wstring& printerName, DWORD faxId, bool notifyOnDelivery,
                         const wchar_t* recipients)
    : CHelpWindowT(faxui::kTopicOptions), printerName_(PathText(printerName.c_str())), notify_(notifyOnDelivery),
      faxId_(faxId)
{
    WriteNumberList(ParseNumberList(recipients), recipients_, kRecipientsUnits);
    cover_.Language = CoverLanguage(cover_.Language);
    plat::ResolveQuery query;
    query.family = AF_INET;
    static const UINT lookedUp = faxui::RegisterWindowMessage(L"CFaxParsDlg looked up");
    static const UINT portAnswered = faxui::RegisterWindowMessage(L"CFaxParsDlg port answered");
    static const UINT imageAnswered = faxui::RegisterWindowMessage(L"CFaxParsDlg image answered");
    static const UINT deviceAnswered = faxui::RegisterWindowMessage(L"CFaxParsDlg device answered");
    messages_.Connect(this, [this](UINT message, quintptr, qintptr) {
        if (message == lookedUp)
            OnLookedUp();
        else if (message == portAnswered)
            OnPortAnswered();
        else if (message == imageAnswered)
            OnImageAnswered();
        else if (message == deviceAnswered)
            OnDeviceAnswered();
    });
    port_ = std::make_unique<faxpipe::PipeRound>([this] { messages_.Post(portAnswered); }, kPortExchangeMs,
                                                 kPortExchangeMs);
    const std::uint32_t imageMs = ImageExchangeOverride() ? ImageExchangeOverride().load() : kImageExchangeMs;
    image_ = std::make_unique<faxpipe::PipeRound>([this] { messages_.Post(imageAnswered); }, imageMs, imageMs);
    device_ = std::make_unique<faxpipe::PipeRound>([this] { messages_.Post(deviceAnswered); },
                                                   kDeviceQuestionMs, kDeviceQuestionMs);
    lookup_ = std::make_unique<plat::LatestLookup>(
        query, kLookupBoundMs,
        [this](const std::string& name, int code, std::vector<plat::ResolvedAddress> found) {
            const auto v4 = std::find_if(found.begin(), found.end(),
                                         [](const plat::ResolvedAddress& a) { return a.family == AF_INET; });
            {
                std::lock_guard<std::mutex> l(answerLock_);
                answeredName_ = name;
                answeredResolves_ = code == 0;
                answeredIPv4_ = v4 != found.end() ? plat::fromCodePage(v4->text) : std::wstring();
            }
            messages_.Post(lookedUp);
        });
    setObjectName(QStringLiteral("101"));
    setWindowTitle(QStringLiteral("Fax Options"));
    auto* top = new QVBoxLayout(this);

    auto* machine = new QGroupBox(QStringLiteral("Fax Machine"), this);
    machine->setObjectName(QStringLiteral("1001"));
    auto* machineLayout = new QGridLayout(machine);
    model_ = new QLabel(machine);
    model_->setObjectName(QStringLiteral("1003"));
    addressText_ = new QLabel(machine);
    addressText_->setObjectName(QStringLiteral("1005"));
    change_ = new QPushButton(QStringLiteral("Change ..."), machine);
    change_->setObjectName(QStringLiteral("1008"));
    machineLayout->addWidget(new QLabel(QStringLiteral("Model:"), machine), 0, 0);
    machineLayout->addWidget(model_, 0, 1);
    machineLayout->addWidget(new QLabel(QStringLiteral("Address:"), machine), 1, 0);
    machineLayout->addWidget(addressText_, 1, 1);
    machineLayout->addWidget(change_, 0, 2, 2, 1);
    machineLayout->setColumnStretch(1, 1);
    top->addWidget(machine);
    notifyBox_ = new QCheckBox(QStringLiteral("Notify me on delivery"), this);
    notifyBox_->setObjectName(QStringLiteral("1036"));
    top->addWidget(notifyBox_);

    auto* recipients1 = new QHBoxLayout;
    auto* bookBox = new QGroupBox(QStringLiteral("Phonebook"), this);
    bookBox->setObjectName(QStringLiteral("1010"));
    auto* bookLayout = new QVBoxLayout(bookBox);
    container_ = new QWidget(bookBox);
    container_->setObjectName(QStringLiteral("99"));
    container_->setMinimumSize(220, 160);
    bookLayout->addWidget(container_, 1);
    windowsBook_ = new QRadioButton(QStringLiteral("Windows Address Book"), bookBox);
    windowsBook_->setObjectName(QStringLiteral("1019"));
    outlookBook_ = new QRadioButton(QStringLiteral("Outlook Address Book"), bookBox);
    outlookBook_->setObjectName(QStringLiteral("1020"));
    bookLayout->addWidget(windowsBook_);
    bookLayout->addWidget(outlookBook_);
    recipients1->addWidget(bookBox, 1);
    fromPhonebook_ = new QPushButton(QStringLiteral(">>"), this);
    fromPhonebook_->setObjectName(QStringLiteral("1012"));
    recipients1->addWidget(fromPhonebook_, 0, Qt::AlignVCenter);
    auto* numbersBox = new QGroupBox(QStringLiteral("Recipients"), this);
    numbersBox->setObjectName(QStringLiteral("1014"));
    auto* numbersLayout = new QVBoxLayout(numbersBox);
    list_ = new CFaxRcpListView(numbersBox);
    list_->setObjectName(QStringLiteral("1015"));
    numbersLayout->addWidget(list_, 1);
    auto* numberButtons = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("Add"), numbersBox);
    add_->setObjectName(QStringLiteral("1018"));
    remove_ = new QPushButton(QStringLiteral("Remove"), numbersBox);
    remove_->setObjectName(QStringLiteral("1041"));
    numberButtons->addWidget(add_);
    numberButtons->addWidget(remove_);
    numbersLayout->addLayout(numberButtons);
    recipients1->addWidget(numbersBox, 1);
    top->addLayout(recipients1, 1);

    auto* quality = new QGroupBox(QStringLiteral("Quality"), this);
    quality->setObjectName(QStringLiteral("1031"));
    auto* qualityLayout = new QHBoxLayout(quality);
    fine_ = new QRadioButton(QStringLiteral("Fine"), quality);
    fine_->setObjectName(QStringLiteral("1032"));
    standard_ = new QRadioButton(QStringLiteral("Standard"), quality);
    standard_->setObjectName(QStringLiteral("1033"));
    qualityLayout->addWidget(standard_);
    qualityLayout->addWidget(fine_);
    top->addWidget(quality);

    auto* coverBox = new QGroupBox(QStringLiteral("Cover page"), this);
    coverBox->setObjectName(QStringLiteral("1021"));
    auto* coverLayout = new QGridLayout(coverBox);
    useCover_ = new QCheckBox(QStringLiteral("Use cover page"), coverBox);
    useCover_->setObjectName(QStringLiteral("1022"));
    from_ = new QLineEdit(coverBox);
    from_->setObjectName(QStringLiteral("1028"));
    to_ = new QLineEdit(coverBox);
    to_->setObjectName(QStringLiteral("1027"));
    subject_ = new QLineEdit(coverBox);
    subject_->setObjectName(QStringLiteral("1030"));
    message_ = new QPlainTextEdit(coverBox);
    message_->setObjectName(QStringLiteral("1035"));
    message_->setMaximumHeight(60);
    date_ = new QDateTimeEdit(QDateTime::currentDateTime(), coverBox);
    date_->setObjectName(QStringLiteral("1029"));
    advanced_ = new QPushButton(QStringLiteral("Advanced ..."), coverBox);
    advanced_->setObjectName(QStringLiteral("1037"));
    coverLayout->addWidget(useCover_, 0, 0, 1, 2);
    coverLayout->addWidget(advanced_, 0, 3);
    coverLayout->addWidget(new QLabel(QStringLiteral("From:"), coverBox), 1, 0);
    coverLayout->addWidget(from_, 1, 1);
    coverLayout->addWidget(new QLabel(QStringLiteral("To:"), coverBox), 1, 2);
    coverLayout->addWidget(to_, 1, 3);
    coverLayout->addWidget(new QLabel(QStringLiteral("Subject:"), coverBox), 2, 0);
    coverLayout->addWidget(subject_, 2, 1);
    coverLayout->addWidget(new QLabel(QStringLiteral("Date:"), coverBox), 2, 2);
    coverLayout->addWidget(date_, 2, 3);
    coverLayout->addWidget(new QLabel(QStringLiteral("Message:"), coverBox), 3, 0);
    coverLayout->addWidget(message_, 3, 1, 1, 3);
    top->addWidget(coverBox);

    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("9"));
    preview_ = new QPushButton(QStringLiteral("Preview ..."), this);
    preview_->setObjectName(QStringLiteral("1038"));
    send_ = new QPushButton(QStringLiteral("Send"), this);
    send_->setObjectName(QStringLiteral("1039"));
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setObjectName(QStringLiteral("1040"));
    ConnectHelpButton(help);
    for (QPushButton* b : {help, preview_, send_, close_})
        b->setAutoDefault(false);
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(preview_);
    buttons->addWidget(send_);
    buttons->addWidget(close_);
    top->addLayout(buttons);

    connect(change_, &QPushButton::clicked, this, [this] { OnChangePort(); });
    connect(windowsBook_, &QRadioButton::clicked, this, [this] { OnAddressBookChoice(false); });
    connect(outlookBook_, &QRadioButton::clicked, this, [this] { OnAddressBookChoice(true); });
    connect(fromPhonebook_, &QPushButton::clicked, this, [this] { OnAddFromPhonebook(); });
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(useCover_, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(advanced_, &QPushButton::clicked, this, [this] { OnAdvancedCover(); });
    connect(preview_, &QPushButton::clicked, this, [this] { OnPreview(); });
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && IsCoverControl(old))
            OnCoverFieldKillFocus(now);
    });
    connect(send_, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(close_, &QPushButton::clicked, this, [this] { OnClose(); });
    connect(list_, &CLVEditable::endEdit, this, [this](const LvEditNotify& n) { OnEndEditNumber(n); });
}

CFaxParsDlg::~CFaxParsDlg()
{
    device_->Stop();
    port_->Stop();
    image_->Stop();
    lookup_->stop();
    disconnect(focusWatch_); // the fields go before the base class
    std::fill(password_.begin(), password_.end(), L'\0');
}

void CFaxParsDlg::SetCredentials(const wchar_t* userName, const wchar_t* password, bool groupAccount)
{
    userName_ = PathText(userName);
    password_ = PathText(password);
    groupAccount_ = groupAccount;
}

std::filesystem::path CFaxParsDlg::PhonebookLibrary()
{
    {
        std::lock_guard<std::mutex> l(PhonebookLock());
        if (!PhonebookOverride().empty())
            return PhonebookOverride();
    }
    return plat::toPath(FaxDialogsFolder()) / "MiboPhonebook.so";
}

void CFaxParsDlg::SetPhonebookLibraryForTests(const std::filesystem::path& library)
{
    std::lock_guard<std::mutex> l(PhonebookLock());
    PhonebookOverride() = library;
}

std::filesystem::path CFaxParsDlg::PortMonitorLibrary()
{
    {
        std::lock_guard<std::mutex> l(PhonebookLock());
        if (!PortMonitorOverride().empty())
            return PortMonitorOverride();
    }
    const std::filesystem::path beside = plat::toPath(FaxDialogsFolder()) / "Portwarden.so";
    std::error_code ec;
    return std::filesystem::exists(beside, ec) ? beside : plat::locateLibrary(L"Portwarden.so");
}

void CFaxParsDlg::SetImageExchangeMsForTests(std::uint32_t ms)
{
    ImageExchangeOverride() = ms;
}

void CFaxParsDlg::SetPortMonitorLibraryForTests(const std::filesystem::path& library)
{
    std::lock_guard<std::mutex> l(PhonebookLock());
    PortMonitorOverride() = library;
}

int CFaxParsDlg::DoModal(QWidget* parent)
{
    if (parent)
        setParent(parent, windowFlags() | Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    int result = DialogHook<CFaxParsDlg>::Run(*this);
    // A send that never began brought the window back: it runs again until the user ends it.
    while (reopened_) {
        reopened_ = false;
        result = DialogHook<CFaxParsDlg>::Run(*this);
    }
    // The end of the dialog: the port's, the image's or the device's answer still on its way is
    // dropped (a device's question cannot be cut short: it ends within its SNMP time-out); the fax
    // goes, unless device jobs still refer to it.
    port_->Stop();
    image_->Stop();
    lookup_->stop();
    device_->Stop();
    lookingUpDevice_ = false;
    unsetCursor();
    DeleteFax();
    list_->disconnect(this);
    phonebook_.Release();
    return result;
}

void CFaxParsDlg::OnInitDialog()
{
    notifyBox_->setChecked(notify_);
    const std::filesystem::path library = PhonebookLibrary();
    std::error_code ec;
    const HRESULT hosted = std::filesystem::exists(library, ec)
                               ? phonebook_.Create(library, CLSID_MiboPhonebookControl, container_)
                               : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (FAILED(hosted)) {
        fromPhonebook_->hide();
        windowsBook_->hide();
        outlookBook_->hide();
    }
    setTabOrder(notifyBox_, container_);
    windowsBook_->setChecked(true);
    if (!IsOutlookInstalled()) {
        windowsBook_->setEnabled(false);
        outlookBook_->setEnabled(false);
    }
    list_->InitColumns();
    standard_->setChecked(true);
    from_->setMaxLength(59);
    to_->setMaxLength(59);
    subject_->setMaxLength(119);
    faxloc::LocalizeDialog(this, 101);
    faxui::SetDialogIconFromVersionInfo(this);
    list_->LoadNumbers(recipients_);
    QueryFaxPrinter(printerName_, printer_);
    ShowFaxMachine();
    CoverPageInfo defaults = cover_;
    defaults.Date = QDateTime::currentDateTime();
    if (LoadCoverDefaults(defaults))
        SetCoverFields(defaults);
    useCover_->setChecked(!defaults.IsEmpty());
    UpdateControls();
    adjustSize();
    setMinimumSize(size());
    raise();
    activateWindow();
}

void CFaxParsDlg::ShowFaxMachine()
{
    if (!printer_.loaded || printer_.portName.empty()) {
        // A printer that could not be read (its scheduler away) names no port: its device is not known.
        model_->clear();
        addressText_->setText(QString::fromStdWString(DlgText(633)));
    } else if (!AskPort(GetPortInfo, faxpipe::FAXWATCH_CMD_GET_PORT_INFO, 0)) {
        ShowPortDevice(false);
    }
    UpdateControls();
}

bool CFaxParsDlg::AskPort(PortAsk ask, std::uint32_t command, DWORD id, const std::wstring& text)
{
    std::vector<faxpipe::PipeRound::Exchange> round(1);
    round[0].server = printer_.PipeServer();
    round[0].port = printer_.portName;
    round[0].request = CommandBlock(command, id);
    if (!text.empty())
        faxpipe::PutText16(round[0].request, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, text);
    round[0].kind = ask;
    return port_->Start(std::move(round));
}

void CFaxParsDlg::OnPortAnswered()
{
    faxpipe::PipeRound::Exchange done;
    if (ended_ || !port_->TakeOne(done))
        return;
    const bool answered = SUCCEEDED(done.hr);
    switch (done.kind) {
    case GetPortInfo:
        portNetwork_ = false;
        if (answered) {
            portNetwork_ = faxpipe::GetU32(done.reply, 8) != 0;
            const std::wstring text =
                faxpipe::GetText16(done.reply, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize / 2);
            if (!text.empty())
                address_ = text;
            if (AskPort(GetPortInfo2, faxpipe::FAXWATCH_CMD_GET_PORT_INFO_2, 1))
                return;
        } else {
            // A port that could not be read says nothing of its device: neither a local one nor any.
            model_->clear();
            addressText_->setText(QString::fromStdWString(DlgText(632)));
            break;
        }
        ShowPortDevice(portNetwork_);
        break;
    case GetPortInfo2:
        if (answered)
            community_ = faxpipe::GetText16(done.reply, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize / 2);
        ShowPortDevice(portNetwork_);
        break;
    case SetPortInfo:
        if (!answered) {
            ShowFaxMachine();
            return;
        }
        community_ = choosingCommunity_;
        if (AskPort(SetPortInfo2, faxpipe::FAXWATCH_CMD_SET_PORT_INFO_2, 1, community_))
            return;
        [[fallthrough]];
    case SetPortInfo2:
        address_ = choosingAddress_;
        addressText_->setText(QString::fromStdWString(address_));
        chosenDescription_ = choosingDescription_;
        chosenLocation_ = choosingLocation_;
        if (faxaddr::IsValidIPv4Address(address_) || faxaddr::IsValidIPv6Address(address_))
            ShowChosenDevice(true);
        else
            lookup_->lookUp(plat::toCodePage(address_)); // a host name: shown once it answered
        break;
    }
    UpdateControls();
}

void CFaxParsDlg::ShowPortDevice(bool network)
{
    if (AskingDevice())
        return; // the question in flight answers for the port
    model_->clear();
    addressText_->clear();
    setCursor(Qt::BusyCursor);
    // A host name is looked up first, so the question waits for no name server.
    if (network && faxaddr::ReadNumericAddress(address_).family == AF_UNSPEC) {
        lookingUpDevice_ = true;
        lookup_->lookUp(plat::toCodePage(address_));
        return;
    }
    AskDevice(network, network ? address_ : std::wstring());
}

void CFaxParsDlg::AskDevice(bool network, const std::wstring& asked)
{
    auto answer = std::make_shared<DeviceAnswer>();
    std::vector<faxpipe::PipeRound::Exchange> round(1);
    round[0].kind = network ? NetworkDevice : LocalDevice;
    round[0].call = [network, asked, community = community_, answer](DWORD, const faxpipe::PipeCancel&,
                                                                     std::string&) {
        return network ? answer->AskNetwork(asked, community) : answer->AskLocal();
    };
    if (!device_->Start(std::move(round))) {
        unsetCursor();
        return;
    }
    deviceAnswer_ = std::move(answer);
    deviceAddress_ = address_;
}

void CFaxParsDlg::OnDeviceAnswered()
{
    faxpipe::PipeRound::Exchange done;
    if (ended_ || !device_->TakeOne(done))
        return;
    const std::shared_ptr<DeviceAnswer> answer = std::move(deviceAnswer_);
    unsetCursor();
    if (done.kind == LocalDevice) {
        model_->setText(QString::fromStdWString(answer->model));
        addressText_->setText(QStringLiteral("USB"));
    } else if (answer->engine) {
        addressText_->setText(QString::fromStdWString(
            SUCCEEDED(done.hr) ? WithLocation(deviceAddress_, answer->location) : deviceAddress_));
        if (!answer->deviceId.empty())
            model_->setText(QString::fromStdString(DeviceIdModel(plat::toCodePage(answer->deviceId))));
    }
    UpdateControls();
}

void CFaxParsDlg::UpdateControls()
{
    // The device is changed from the one the port answered with, once the device answered.
    // Nothing starts another exchange while the image's is in flight.
    const bool imageBusy = image_->Busy();
    change_->setEnabled(printer_.loaded && (printer_.attributes & PRINTER_ATTRIBUTE_LOCAL) &&
                        !port_->Busy() && !imageBusy && !AskingDevice());
    const bool cover = useCover_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{from_, to_, subject_, message_, date_})
        w->setEnabled(cover);
    advanced_->setEnabled(cover && !imageBusy);
    preview_->setEnabled(!imageBusy);
    const int count = list_->rowCount();
    add_->setEnabled(count < kMaxRecipients);
    fromPhonebook_->setEnabled(count < kMaxRecipients);
    send_->setEnabled(count >= 1 && !imageBusy);
    remove_->setEnabled(true);
}

void CFaxParsDlg::OnAdd()
{
    list_->AddNumber(kNewNumber);
    UpdateControls();
    const int row = list_->rowCount() - 1;
    list_->clearSelection();
    list_->selectionModel()->setCurrentIndex(list_->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list_->EditCell(row, 0);
}

void CFaxParsDlg::OnEndEditNumber(const LvEditNotify& n)
{
    if (n.hasText && n.item >= 0 && n.subItem == 0) {
        const std::wstring text = n.text.left(49).toStdWString();
        if (text.size() >= 3 && text.size() <= 49 && IsValidFaxNumber(text.c_str(), true)) {
            if (QTableWidgetItem* cell = list_->item(n.item, 0))
                cell->setText(QString::fromStdWString(text));
        } else {
            list_->ReopenEdit();
        }
    }
    UpdateControls();
}

void CFaxParsDlg::OnRemove()
{
    int first = -1;
    for (int r = list_->rowCount() - 1; r >= 0; --r) {
        if (list_->selectionModel()->isRowSelected(r, QModelIndex())) {
            list_->removeRow(r);
            first = r;
        }
    }
    if (first >= 0 && list_->rowCount() > 0) {
        const int row = std::min(first, list_->rowCount() - 1);
        list_->selectionModel()->setCurrentIndex(list_->model()->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    UpdateControls();
}

void CFaxParsDlg::OnAddFromPhonebook()
{
    plat::com::ComPtr<IMiboPhonebookControl> book = phonebook_.Query<IMiboPhonebookControl>();
    if (!book)
        return;
    LONG n = book->GetSelItemCount();
    const int count = list_->rowCount();
    if (count + n > kMaxRecipients) {
        n = kMaxRecipients - count;
        faxui::Beep();
    }
    LONG index = -1;
    for (LONG i = 0; i < n; ++i) {
        DWORD id = 0;
        BSTR name, number;
        index = book->GetSelItem(index, &id, &name, &number);
        if (index < 0)
            break;
        std::wstring digits;
        for (wchar_t c : number.str())
            if (c != L'+' && c != L'(' && c != L')' && c != L' ')
                digits.push_back(c);
        list_->AddNumber(digits);
    }
    if (n > 0)
        UpdateControls();
}

void CFaxParsDlg::OnAddressBookChoice(bool outlook)
{
    if (auto book = phonebook_.Query<IMiboPhonebookControl2>())
        book->SelectOutlookAddressBook(outlook ? 1 : 0);
}

void CFaxParsDlg::OnChangePort()
{
    const std::filesystem::path file = PortMonitorLibrary();
    plat::SharedLibrary library;
    if (file.empty() || !library.load(file))
        return;
    auto ex3 = library.function<ShowConfigurePortDlgEx3Fn>("ShowConfigurePortDlgEx3");
    auto ex2 = library.function<ShowConfigurePortDlgEx2Fn>("ShowConfigurePortDlgEx2");
    auto ex = library.function<ShowConfigurePortDlgExFn>("ShowConfigurePortDlgEx");
    auto plain = library.function<ShowConfigurePortDlgFn>("ShowConfigurePortDlg");
    if ((!ex3 && !ex2 && !ex && !plain) || !printer_.loaded || printer_.portName.empty())
        return;
    wchar_t address[260] = {};
    std::wstring shown = addressText_->text().toStdWString();
    if (plat::toLowerAscii(shown) == L"usb")
        shown.clear();
    shown = shown.substr(0, shown.find(L' '));
    shown.copy(address, 259);
    wchar_t community[260] = {};
    community_.substr(0, 259).copy(community, 259);
    BOOL changed = 0;
    BSTR description, location, deviceId;
    if (ex3)
        ex3(this, printer_.portName.c_str(), address, community, &changed, &description, &location, &deviceId);
    else if (ex2)
        ex2(this, printer_.portName.c_str(), address, &changed, &description, &location, &deviceId);
    else if (ex)
        ex(this, printer_.portName.c_str(), address, &changed);
    else
        plain(printer_.portName.c_str(), address, &changed);
    if (!changed)
        return;
    choosingAddress_ = address;
    choosingCommunity_ = community;
    choosingDescription_ = description.str();
    choosingLocation_ = location.str();
    if (!AskPort(SetPortInfo, faxpipe::FAXWATCH_CMD_SET_PORT_INFO, 0, choosingAddress_))
        return;
    UpdateControls(); // the device is shown once the port took it
}

void CFaxParsDlg::OnLookedUp()
{
    std::string name;
    bool resolves = false;
    std::wstring v4;
    {
        std::lock_guard<std::mutex> l(answerLock_);
        name = answeredName_;
        resolves = answeredResolves_;
        v4 = answeredIPv4_;
    }
    // An answer for an address no longer chosen, or while another is being set, is dropped.
    if (ended_ || name != plat::toCodePage(address_) || port_->Busy())
        return;
    if (lookingUpDevice_) {
        // The port's device is asked at the name's address; a name not found is shown alone.
        lookingUpDevice_ = false;
        AskDevice(true, resolves ? v4 : std::wstring());
        UpdateControls();
    } else if (!device_->Busy()) {
        ShowChosenDevice(resolves);
    }
}

void CFaxParsDlg::ShowChosenDevice(bool resolves)
{
    if (resolves && !chosenDescription_.empty()) {
        model_->setText(QString::fromStdWString(chosenDescription_));
        addressText_->setText(QString::fromStdWString(WithLocation(address_, chosenLocation_)));
    } else {
        ShowFaxMachine();
    }
}

bool CFaxParsDlg::AskImage(ImageAsk ask, bool secure)
{
    const std::wstring port = printer_.portName.empty() ? std::wstring(L"CALDER PC Fax Port") : printer_.portName;
    if (!image_->StartOne(printer_.PipeServer(), FaxImageRequest(port, faxId_, secure), true, ask))
        return false;
    UpdateControls();
    return true;
}

void CFaxParsDlg::OnImageAnswered()
{
    faxpipe::PipeRound::Exchange done;
    if (ended_ || !image_->TakeOne(done))
        return;
    UpdateControls();
    if (done.kind == ImageUpload) {
        OnUploaded(done);
        return;
    }
    const auto ask = static_cast<ImageAsk>(done.kind);
    const bool secure = faxpipe::GetU32(done.request, 0) == faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE;
    // A server without the secure form is asked the plain one.
    if (secure && FaxImageWantsPlain(done.hr) && AskImage(ask, false))
        return;
    std::unique_ptr<NfpTempFile> temp = std::move(imageFile_);
    bool hadCover = false;
    const HRESULT fetched = temp && !temp->path().empty()
                                ? SaveFaxImage(done.hr, done.reply, secure, temp->path(), hadCover)
                                : E_FAIL;
    switch (ask) {
    case ImageForCover: {
        QSize page(1678, 2292);
        if (SUCCEEDED(fetched)) {
            const QSize size = FirstPageSize(temp->path());
            if (!size.isEmpty())
                page = size;
        }
        temp.reset();
        OpenCoverStyle(page);
        break;
    }
    case ImageForPreview: {
        if (!temp || temp->path().empty())
            return;
        int result = 0;
        {
            // The preview shows what the file holds.
            bool changed = false, coverWanted = false;
            PrepareFaxImage(temp->path(), fetched, hadCover, changed, coverWanted);
            CFaxPreviewDlg preview(plat::toWide(temp->path()), send_->isEnabled());
            result = preview.DoModal(this);
        }
        temp.reset();
        if (result == CFaxPreviewDlg::IDC_SEND)
            OnSend();
        break;
    }
    case ImageForSend: {
        if (!temp || temp->path().empty()) {
            ContinueSend(E_FAIL);
            return;
        }
        // An exchange that failed is a server that did not answer; its reply says what the server found.
        if (FAILED(done.hr)) {
            ContinueSend(done.hr, true);
            return;
        }
        bool changed = false, coverWanted = false;
        HRESULT hr = PrepareFaxImage(temp->path(), fetched, hadCover, changed, coverWanted);
        if (SUCCEEDED(hr) && changed)
            hr = PutFaxImage(temp->path(), coverWanted); // goes on once the server took it
        if (FAILED(hr) || !changed)
            ContinueSend(hr);
        break;
    }
    case ImageUpload:
        break;
    }
}

bool CFaxParsDlg::ReadCoverFields(CoverPageInfo& info) const
{
    info.From = from_->text().left(CoverPageInfo::kMaxFrom - 1).toStdWString();
    info.To = to_->text().left(CoverPageInfo::kMaxTo - 1).toStdWString();
    info.Subject = subject_->text().left(CoverPageInfo::kMaxSubject - 1).toStdWString();
    info.Message = message_->toPlainText().left(CoverPageInfo::kMaxMessage - 1).toStdWString();
    info.Date = date_->dateTime();
    return !info.IsEmpty();
}

void CFaxParsDlg::SetCoverFields(const CoverPageInfo& info)
{
    cover_ = info;
    from_->setText(QString::fromStdWString(info.From));
    to_->setText(QString::fromStdWString(info.To));
    subject_->setText(QString::fromStdWString(info.Subject));
    message_->setPlainText(QString::fromStdWString(info.Message));
    date_->setDateTime(info.Date);
}

bool CFaxParsDlg::IsCoverControl(const QWidget* w) const
{
    for (const QWidget* c : {static_cast<const QWidget*>(useCover_), static_cast<const QWidget*>(from_),
                             static_cast<const QWidget*>(to_), static_cast<const QWidget*>(subject_),
                             static_cast<const QWidget*>(message_), static_cast<const QWidget*>(date_),
                             static_cast<const QWidget*>(advanced_)})
        if (w == c || c->isAncestorOf(w))
            return true;
    return false;
}

void CFaxParsDlg::OnCoverFieldKillFocus(QWidget* now)
{
    // Advanced disabled while its image is fetched leaves the cover page as it is.
    if (coverDialogOpen_ || image_->Busy() || (now && IsCoverControl(now)))
        return;
    CoverPageInfo scratch;
    useCover_->setChecked(ReadCoverFields(scratch));
    UpdateControls();
}

void CFaxParsDlg::OnAdvancedCover()
{
    if (image_->Busy())
        return;
    // The style dialog opens at the fax's page size once the image came.
    imageFile_ = std::make_unique<NfpTempFile>();
    if (imageFile_->path().empty() || !AskImage(ImageForCover, true))
        OpenCoverStyle(QSize(1678, 2292));
}

void CFaxParsDlg::OpenCoverStyle(QSize page)
{
    imageFile_.reset();
    ReadCoverFields(cover_);
    CCoverPageStyleDlg style(printerName_);
    style.SetCoverPageInfo(cover_);
    style.SetPreviewPageSize(page.width(), page.height());
    coverDialogOpen_ = true;
    const int result = style.DoModal(this);
    coverDialogOpen_ = false;
    if (result == 1) {
        SetCoverFields(style.GetCoverPageInfo());
        UpdateControls();
    }
}

HRESULT CFaxParsDlg::PrepareFaxImage(const std::filesystem::path& file, HRESULT fetched, bool hadCover,
                                     bool& changed, bool& coverWanted)
{
    changed = false;
    coverWanted = useCover_->isChecked() && ReadCoverFields(cover_);
    if (FAILED(fetched))
        return fetched;
    if (hadCover) {
        const HRESULT removed = RemoveFirstPage(file);
        if (FAILED(removed))
            return removed;
        changed = true;
    }
    if (coverWanted) {
        // A cover page that cannot be drawn or added is a failure: the fax is not sent without it.
        const HRESULT added = AddCoverPageToFax(file, printerName_, cover_);
        if (FAILED(added))
            return added;
        changed = true;
    }
    return S_OK;
}

HRESULT CFaxParsDlg::PutFaxImage(const std::filesystem::path& file, bool cover)
{
    std::string data;
    if (!ReadFile(file, data) || data.empty())
        return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
    const DWORD clearSize = static_cast<DWORD>(data.size());
    std::string block(faxpipe::kRequestSize + kImageHeaderSize, '\0');
    faxpipe::PutU32(block, 0, faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE);
    faxpipe::PutU32(block, 4, faxId_);
    faxpipe::PutU32(block, faxpipe::kRequestSize, kImageHeaderSize);
    faxpipe::PutU32(block, faxpipe::kRequestSize + 8, cover ? 1 : 0);
    std::string scrambled(data.size() + data.size() / 8 + 8, '\0');
    DWORD length = static_cast<DWORD>(scrambled.size());
    const HRESULT hr = CFaxCredentials::Scramble(data.data(), clearSize, scrambled.data(), &length, true);
    faxpipe::PutU32(block, 0, faxpipe::FAXWATCH_CMD_SET_IMAGE);
    faxpipe::PutU32(block, faxpipe::kRequestSize + 4, clearSize);
    plainUpload_ = block + data;
    std::string request;
    if (SUCCEEDED(hr)) {
        scrambled.resize(length);
        faxpipe::PutU32(block, 0, faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE);
        faxpipe::PutU32(block, faxpipe::kRequestSize + 4, length);
        request = block + scrambled;
    } else if (FaxImageWantsPlain(hr)) {
        request = std::move(plainUpload_);
    } else {
        plainUpload_.clear();
        return hr;
    }
    return StartUpload(std::move(request)) ? S_OK : E_ABORT;
}

bool CFaxParsDlg::StartUpload(std::string request)
{
    std::vector<faxpipe::PipeRound::Exchange> round(1);
    round[0].server = printer_.PipeServer();
    round[0].data = true;
    round[0].kind = ImageUpload;
    round[0].request = std::move(request);
    if (!image_->Start(std::move(round))) {
        plainUpload_.clear();
        return false;
    }
    UpdateControls();
    return true;
}

void CFaxParsDlg::OnUploaded(const faxpipe::PipeRound::Exchange& done)
{
    HRESULT hr = done.hr;
    if (SUCCEEDED(hr))
        hr = static_cast<HRESULT>(faxpipe::GetU32(done.reply, 8));
    const bool secure = faxpipe::GetU32(done.request, 0) == faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE;
    // A server without the secure form is sent the plain one.
    if (secure && FaxImageWantsPlain(hr) && !plainUpload_.empty() && StartUpload(std::exchange(plainUpload_, {})))
        return;
    plainUpload_.clear();
    ContinueSend(hr, FAILED(done.hr));
}

void CFaxParsDlg::OnSend()
{
    if (image_->Busy())
        return; // a second click sends once
    // A number added but never typed is no recipient: it is edited again.
    for (int r = 0; r < list_->rowCount(); ++r) {
        const QTableWidgetItem* cell = list_->item(r, 0);
        if (cell && cell->text() == QString::fromWCharArray(kNewNumber)) {
            faxui::Beep();
            list_->clearSelection();
            list_->selectionModel()->setCurrentIndex(list_->model()->index(r, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
            list_->EditCell(r, 0);
            return;
        }
    }
    // The send goes on once the image came and, when its cover page changed, the server took it back.
    imageFile_ = std::make_unique<NfpTempFile>();
    if (imageFile_->path().empty() || !AskImage(ImageForSend, true)) {
        imageFile_.reset();
        ContinueSend(E_FAIL);
    }
}

void CFaxParsDlg::ContinueSend(HRESULT hr, bool unanswered)
{
    if (FAILED(hr)) {
        // The fax stays: the user is told and may try again or close.
        const std::wstring text =
            unanswered ? DlgText(631) : faxloc::FormatText(DlgText(630), static_cast<std::uint32_t>(hr));
        QVRMessageBox box(this, windowTitle().toStdWString(), text, MB_OK | MB_ICONERROR, L"");
        box.DoModal();
        return;
    }
    wchar_t numbers[kRecipientsUnits] = {};
    list_->SaveNumbers(numbers, kRecipientsUnits);
    // The window's loop ends as it hides (an explicitly hidden dialog's accept() would leave it
    // running); the send window runs meanwhile, and a send that never began runs the window again.
    hide();
    auto sending = std::make_unique<CFaxSendDlg>(printerName_, faxId_, fine_->isChecked(), notifyBox_->isChecked(),
                                                 numbers, userName_.c_str(), password_.c_str(), groupAccount_);
    sending->DoModal(QApplication::activeWindow());
    const bool began = sending->SendBegan();
    sending.reset();
    // A send the server never took leaves the fax here, for another try or Close.
    if (!began) {
        reopened_ = true;
        show();
        return;
    }
    accept();
}

void CFaxParsDlg::done(int result)
{
    reopened_ = false;
    QDialog::done(result);
}

void CFaxParsDlg::OnPreview()
{
    if (image_->Busy())
        return;
    // The preview opens once the image came.
    imageFile_ = std::make_unique<NfpTempFile>();
    if (imageFile_->path().empty() || !AskImage(ImageForPreview, true))
        imageFile_.reset();
}

void CFaxParsDlg::OnClose()
{
    QVRMessageBox box(this, windowTitle().toStdWString(), DlgText(216), MB_YESNO | MB_ICONQUESTION, L"");
    if (box.DoModal() == IDYES)
        reject();
}

void CFaxParsDlg::DeleteFax()
{
    if (ended_)
        return;
    ended_ = true;
    std::string request = CommandBlock(faxpipe::FAXWATCH_CMD_DELETE_FAX, faxId_);
    faxpipe::PutU32(request, 8, 0);
    // A send a cancelled start began is cancelled before the fax goes.
    if (CFaxSendDlg::SendAfterFollowUp(faxId_, request))
        return;
    std::string reply(faxpipe::kRequestSize, '\0');
    const std::wstring server = printer_.PipeServer();
    faxpipe::SendFaxRelayRequest(server.c_str(), request.data(), reply.data(), kDeleteTimeoutMs);
}
