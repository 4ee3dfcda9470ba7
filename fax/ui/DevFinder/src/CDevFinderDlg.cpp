// The browse dialog and its event sink.
#include "CDevFinderDlg.h"

#include "AddressText.h"

#include "controls/DialogHook.h"

#include <faxcommon/AddressLookup.h>
#include <faxcommon/LocalizeDialog.h>
#include <faxcommon/WindowUtil.h>

#include <plat/com_connection.h>
#include <plat/com_dispatch.h>
#include <plat/resolve.h>
#include <plat/text.h>

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>

namespace {

constexpr int kAddressChars = 259;
constexpr int kCommunityChars = 79;
constexpr int kEngineCommunityChars = 63;
constexpr DISPID kOnDeviceFound = 1;
constexpr DISPID kOnSearchFinished = 2;
constexpr ULONG kPropLocation = 4;
// A typed name is looked up once typing paused this long.
constexpr int kTypingPauseMs = 300;
// The device at a typed address is asked within this (its SNMP question gives up well before).
constexpr std::uint32_t kQueryBoundMs = 15000;

std::atomic<std::uint32_t>& LookupBoundOverride()
{
    static std::atomic<std::uint32_t> ms{0};
    return ms;
}

bool IsAddressText(const std::wstring& text)
{
    return faxaddr::IsValidIPv4Address(text) || faxaddr::IsValidIPv6Address(text);
}

// Of a name's addresses, the first IPv4 one as dotted text, else the first IPv6 one, else empty.
std::wstring PreselectAddress(const std::vector<plat::ResolvedAddress>& found)
{
    for (const plat::ResolvedAddress& a : found)
        if (a.family == AF_INET) {
            const std::uint32_t v4 = reinterpret_cast<const sockaddr_in*>(&a.address)->sin_addr.s_addr;
            if (v4 != 0 && v4 != 0xFFFFFFFFu)
                return devfinder::FormatIPv4Address(v4);
        }
    for (const plat::ResolvedAddress& a : found)
        if (a.family == AF_INET6)
            return plat::fromUtf8(a.text);
    return {};
}

QPushButton* Button(const QString& text, const char* id, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(id));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The engine's events: each report is handed to the dialog's thread with copies of its texts; a
// report that comes once the sink has no dialog is dropped.
class CDevFinderDlg::CControlEventHandler : public plat::com::ComObject<plat::com::DispatchImpl<IDispatch>> {
public:
    explicit CControlEventHandler(CDevFinderDlg* dialog) : dialog_(dialog) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return ComObject::QueryInterface(riid == DIID__ITelvoManagerEvents ? IDispatch::iid : riid, object);
    }
    void Detach()
    {
        std::lock_guard g(lock_);
        dialog_ = nullptr;
    }

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return k_ITelvoManagerEventsInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant*) override
    {
        std::lock_guard g(lock_);
        if (!dialog_)
            return S_OK;
        CDevFinderDlg* dialog = dialog_;
        if (member.id == kOnDeviceFound) {
            std::wstring address = args.text(0).str();
            if (!IsAddressText(address))
                return S_OK;
            std::string deviceId = plat::toCodePage(args.text(2).str());
            dialog->PostReport([dialog, address = std::move(address), deviceId = std::move(deviceId)] {
                dialog->AddFoundDevice(address, deviceId);
            });
        } else if (member.id == kOnSearchFinished) {
            const HRESULT hr = args.number(0);
            dialog->PostReport([dialog, hr] { dialog->OnSearchFinished(hr); });
        }
        return S_OK;
    }

    std::mutex lock_;
    CDevFinderDlg* dialog_;
};

CDevFinderDlg::CDevFinderDlg(const std::wstring& name, const std::wstring& community, QWidget* parent)
    : CHelpWindowT(kTopicBrowse, parent), name_(name), community_(community),
      preselect_(IsAddressText(name) ? name : std::wstring()), localizer_(faxloc::ThisModule())
{
    RegisterDevFinderTexts();
    localizer_.LoadForPreferredLanguages();
    const std::uint32_t boundMs = LookupBoundOverride() ? LookupBoundOverride().load() : kLookupBoundMs;
    plat::ResolveQuery query;
    query.family = AF_INET;
    lookup_ = std::make_unique<plat::LatestLookup>(
        query, boundMs, [this](const std::string& name, int code, std::vector<plat::ResolvedAddress> found) {
            const bool ok = code == 0 && !found.empty();
            PostReport([this, name = plat::fromCodePage(name), ok,
                        address = ok ? plat::fromCodePage(found.front().text) : std::wstring()] {
                OnLookedUp(name, ok, address);
            });
        });
    // A device named by its host name is selected once the name's look-up answered, off this thread.
    if (!name.empty() && preselect_.empty()) {
        plat::ResolveQuery any;
        any.family = AF_UNSPEC;
        preselectPending_ = true;
        preselectLookup_ = std::make_unique<plat::LatestLookup>(
            any, boundMs, [this](const std::string&, int code, std::vector<plat::ResolvedAddress> found) {
                PostReport([this, address = code == 0 ? PreselectAddress(found) : std::wstring()] {
                    OnPreselectLookedUp(address);
                });
            });
        preselectLookup_->lookUp(plat::toCodePage(name));
    }
    if (SUCCEEDED(CoCreateInstance(CLSID_DeviceEngine, nullptr, CLSCTX_ALL, engine_))) {
        sink_ = new CControlEventHandler(this);
        sink_->AddRef();
        plat::com::ComPtr<IConnectionPointContainer> container;
        HRESULT hr = engine_->QueryInterface(IConnectionPointContainer::iid, container.putVoid());
        if (SUCCEEDED(hr))
            hr = container->FindConnectionPoint(DIID__ITelvoManagerEvents, point_.put());
        if (SUCCEEDED(hr))
            hr = point_->Advise(sink_, &cookie_);
        if (FAILED(hr)) {
            point_ = nullptr;
            sink_->Detach();
            sink_->Release();
            sink_ = nullptr;
            engine_ = nullptr;
        }
    }

    setWindowTitle(QStringLiteral("Browse for MFP"));
    setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    group_ = new QGroupBox(QStringLiteral("Select network fax"), this);
    group_->setObjectName(QStringLiteral("207"));
    auto* grid = new QGridLayout(group_);
    auto_ = new QRadioButton(QStringLiteral("Auto detection on the network"), group_);
    auto_->setObjectName(QStringLiteral("202"));
    byAddress_ = new QRadioButton(QStringLiteral("IP address or Name"), group_);
    byAddress_->setObjectName(QStringLiteral("203"));
    address_ = new QLineEdit(group_);
    address_->setObjectName(QStringLiteral("204"));
    search_ = Button(QStringLiteral("Search now"), "205", group_);
    stop_ = Button(QStringLiteral("Stop search"), "206", group_);
    grid->addWidget(auto_, 0, 0, 1, 2);
    grid->addWidget(search_, 0, 2);
    grid->addWidget(byAddress_, 1, 0);
    grid->addWidget(address_, 1, 1);
    grid->addWidget(stop_, 1, 2);
    note_ = new QLabel(group_);
    note_->setObjectName(QStringLiteral("lookupNote"));
    note_->setVisible(false);
    grid->addWidget(note_, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(group_);

    devices_ = new CDevicesListView(store_, this);
    devices_->setObjectName(QStringLiteral("1003"));
    layout->addWidget(devices_, 1);
    searchNote_ = new QLabel(this);
    searchNote_->setObjectName(QStringLiteral("searchNote"));
    searchNote_->setVisible(false);
    layout->addWidget(searchNote_);

    auto* bottom = new QHBoxLayout;
    help_ = Button(QStringLiteral("Help"), "9", this);
    netvane_ = Button(QStringLiteral("Netvane"), "208", this);
    communityLabel_ = new QLabel(QStringLiteral("SNMP Community:"), this);
    communityLabel_->setObjectName(QStringLiteral("209"));
    communityEdit_ = new QLineEdit(this);
    communityEdit_->setObjectName(QStringLiteral("210"));
    ok_ = Button(QStringLiteral("OK"), "1", this);
    ok_->setDefault(true);
    cancel_ = Button(QStringLiteral("Cancel"), "2", this);
    bottom->addWidget(help_);
    bottom->addWidget(communityLabel_);
    bottom->addWidget(communityEdit_);
    bottom->addStretch(1);
    bottom->addWidget(netvane_);
    bottom->addWidget(ok_);
    bottom->addWidget(cancel_);
    layout->addLayout(bottom);

    connect(auto_, &QRadioButton::clicked, this, [this] {
        address_->setEnabled(byAddress_->isChecked());
        UpdateButtons();
    });
    connect(byAddress_, &QRadioButton::clicked, this, [this] {
        address_->setEnabled(byAddress_->isChecked());
        UpdateButtons();
    });
    typingPause_ = new QTimer(this);
    typingPause_->setSingleShot(true);
    typingPause_->setInterval(kTypingPauseMs);
    connect(typingPause_, &QTimer::timeout, this, [this] { LookUp(asked_); });
    connect(address_, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(search_, &QPushButton::clicked, this, [this] { OnSearchNow(); });
    connect(stop_, &QPushButton::clicked, this, [this] { OnStopSearch(); });
    connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    ConnectHelpButton(help_);
    QListWidget* list = devices_->List();
    connect(list, &QListWidget::itemClicked, this, [this] { UpdateButtons(); });
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        UpdateButtons();
        if (ok_->isEnabled())
            QMetaObject::invokeMethod(this, [this] { accept(); }, Qt::QueuedConnection);
    });
    OnInitDialog();
}

void CDevFinderDlg::SetLookupBoundMsForTests(std::uint32_t ms)
{
    LookupBoundOverride() = ms;
}

void CDevFinderDlg::PostReport(std::function<void()> report)
{
    reports_.Post(std::move(report));
}

CDevFinderDlg::~CDevFinderDlg()
{
    lookup_->stop();
    if (preselectLookup_)
        preselectLookup_->stop();
    // A device's question cannot be cut short: it ends within its SNMP time-out.
    if (query_)
        query_->Stop();
    if (sink_) {
        if (point_)
            point_->Unadvise(cookie_);
        sink_->Detach();
        sink_->Release();
    }
    point_ = nullptr;
    engine_ = nullptr;
}

void CDevFinderDlg::OnInitDialog()
{
    faxloc::LocalizeDialog(this, kBrowseDialogId, localizer_);
    faxui::SetDialogIconFromVersionInfo(this);
    if (!name_.empty()) {
        address_->setText(QString::fromStdWString(name_));
        name_.clear();
    }
    address_->setEnabled(false);
    auto_->setChecked(true);
    communityEdit_->setText(QString::fromStdWString(community_));
    devices_->Setup();
    search_->setEnabled(true);
    stop_->setEnabled(false);
    cancel_->setEnabled(true);
    UpdateButtons();
    search_->setFocus();
    for (QWidget* hidden : {static_cast<QWidget*>(netvane_), static_cast<QWidget*>(communityLabel_),
                            static_cast<QWidget*>(communityEdit_)})
        hidden->setVisible(false);
    resize(sizeHint().expandedTo(QSize(faxui::DpiScaleX(560), faxui::DpiScaleY(400))));
    setMinimumSize(size());
}

int CDevFinderDlg::DoModal()
{
    return DialogHook<CDevFinderDlg>::Run(*this);
}

void CDevFinderDlg::OnSearchNow()
{
    if (searching_)
        return;
    devices_->Clear();
    store_.clear();
    answeredNone_.clear();
    ShowSearchNote(0, {});
    UpdateButtons();
    if (!engine_)
        return;
    if (plat::com::ComPtr<ICommunity> community = engine_.as<ICommunity>())
        community->SetCommunityName(BSTR(communityEdit_->text().left(kEngineCommunityChars).toStdWString()));
    if (auto_->isChecked()) {
        if (querying_)
            return;
        if (SUCCEEDED(engine_->StartSearch(0)))
            SetSearching(true);
        return;
    }
    const std::wstring text = address_->text().left(kAddressChars).toStdWString();
    preselect_.clear();
    preselectPending_ = false;
    searchWanted_.clear();
    if (text.empty())
        return;
    if (IsAddressText(text)) {
        QueryTypedDevice(text, text);
        return;
    }
    // A name: the device at the address its look-up answered, once it has; one that was not found
    // is looked up again.
    if (text == lookedUp_ && lookingUp_.empty() && lookedUpFound_) {
        QueryTypedDevice(text, lookedUpAddress_);
        return;
    }
    searchWanted_ = text;
    if (lookingUp_ != text) {
        typingPause_->stop();
        asked_ = text;
        LookUp(text);
    }
}

void CDevFinderDlg::QueryTypedDevice(const std::wstring& typed, const std::wstring& address)
{
    if (!engine_ || searching_ || querying_)
        return;
    if (!query_)
        query_ = std::make_unique<faxpipe::PipeRound>([this] { PostReport([this] { OnQueried(); }); },
                                                      kQueryBoundMs, kQueryBoundMs);
    std::vector<faxpipe::PipeRound::Exchange> round(1);
    round[0].call = [engine = engine_, address](DWORD, const faxpipe::PipeCancel&, std::string& deviceId) {
        BSTR model, id;
        const HRESULT hr = engine->QueryDeviceInfo(BSTR(address), &model, &id);
        if (SUCCEEDED(hr))
            deviceId = plat::toCodePage(id.str());
        return hr;
    };
    if (!query_->Start(std::move(round)))
        return;
    querying_ = true;
    queryTyped_ = typed;
    queryAddress_ = address;
    search_->setEnabled(false);
    setCursor(Qt::BusyCursor);
}

void CDevFinderDlg::OnQueried()
{
    faxpipe::PipeRound::Exchange done;
    if (!query_ || !query_->TakeOne(done) || !querying_)
        return;
    EndQuery();
    if (!byAddress_->isChecked())
        return;
    if (SUCCEEDED(done.hr))
        AddFoundDevice(queryTyped_, done.reply, queryAddress_);
    // A device that did not answer, or answered as no fax device, leaves the list empty, and OK off
    // for it.
    if (devices_->Count() == 0) {
        ShowSearchNote(kIdsNoDeviceAt, queryTyped_);
        answeredNone_ = queryTyped_;
    }
    UpdateButtons();
}

void CDevFinderDlg::EndQuery()
{
    if (!querying_)
        return;
    querying_ = false;
    unsetCursor();
    search_->setEnabled(!searching_);
}

void CDevFinderDlg::OnStopSearch()
{
    if (!searching_)
        return;
    if (engine_)
        engine_->CancelSearch();
    SetSearching(false);
}

void CDevFinderDlg::AddFoundDevice(const std::wstring& address, const std::string& deviceId,
                                   const std::wstring& engineKey)
{
    if (address.empty())
        return;
    std::wstring location;
    if (engine_) {
        BSTR value;
        const std::wstring key = engineKey.empty() ? address : engineKey;
        if (SUCCEEDED(engine_->GetDeviceProperty(BSTR(key), kPropLocation, &value)) && !value.isNull())
            location = value.str();
    }
    std::size_t position = 0;
    while (position < store_.size() && store_[position].address != address)
        ++position;
    if (position == store_.size())
        store_.push_back({address, {}, {}, {}, false});
    DeviceEntry& record = store_[position];
    record.location = location;
    ReadDeviceId(record, deviceId);
    if (!record.faxCapable)
        return;
    const int index = devices_->AddDevice(record, static_cast<int>(position));
    if (index >= 0 && record.address == preselect_) {
        devices_->Select(index);
        UpdateButtons();
    }
}

void CDevFinderDlg::OnPreselectLookedUp(const std::wstring& address)
{
    if (!preselectPending_)
        return;
    preselectPending_ = false;
    preselect_ = address;
    if (address.empty() || devices_->SelectedPosition() >= 0)
        return;
    for (int index = 0; index < devices_->Count(); ++index) {
        const int position = devices_->PositionAt(index);
        if (position >= 0 && static_cast<std::size_t>(position) < store_.size() && store_[position].address == address) {
            devices_->Select(index);
            UpdateButtons();
            return;
        }
    }
}

void CDevFinderDlg::OnSearchFinished(HRESULT)
{
    SetSearching(false);
    if (devices_->Count() == 0)
        ShowSearchNote(kIdsNoDeviceAnswered, {});
}

void CDevFinderDlg::ShowSearchNote(int id, const std::wstring& typed)
{
    if (id == 0) {
        searchNote_->clear();
        searchNote_->setVisible(false);
        return;
    }
    faxloc::CLocalizedString text;
    text.Load(id);
    searchNote_->setText(QString::fromStdWString(faxloc::FormatText(text.Text(), typed)));
    searchNote_->setVisible(true);
}

QString CDevFinderDlg::SearchNote() const
{
    return searchNote_->isHidden() ? QString() : searchNote_->text();
}

std::wstring CDevFinderDlg::GetChosenAddress() const
{
    const int position = devices_->SelectedPosition();
    if (position >= 0 && static_cast<std::size_t>(position) < store_.size())
        return store_[position].address;
    if (byAddress_->isChecked())
        return address_->text().left(kAddressChars).toStdWString();
    return {};
}

void CDevFinderDlg::UpdateButtons()
{
    bool enable = false;
    if (!searching_) {
        const std::wstring chosen = GetChosenAddress();
        if (!chosen.empty()) {
            enable = (IsAddressText(chosen) || (chosen == lookedUp_ && lookedUpFound_)) &&
                     !(devices_->SelectedPosition() < 0 && chosen == answeredNone_);
            // A new name is looked up once typing pauses; each keystroke starts the pause again.
            if (typingPause_ && !IsAddressText(chosen) && chosen != asked_) {
                searchWanted_.clear();
                asked_ = chosen;
                typingPause_->start();
            }
        }
    }
    ok_->setEnabled(enable);
    UpdateNote();
}

void CDevFinderDlg::UpdateNote()
{
    if (!note_)
        return;
    const std::wstring typed =
        byAddress_->isChecked() ? address_->text().left(kAddressChars).toStdWString() : std::wstring();
    int id = 0;
    if (!typed.empty() && typed == lookingUp_)
        id = kIdsLookingUp;
    else if (!typed.empty() && typed == lookedUp_ && !lookedUpFound_)
        id = kIdsNameNotFound;
    if (id == 0) {
        note_->setVisible(false);
        return;
    }
    faxloc::CLocalizedString text(&localizer_);
    text.Load(id);
    note_->setText(QString::fromStdWString(faxloc::FormatText(text.Text(), typed)));
    note_->setVisible(true);
}

void CDevFinderDlg::LookUp(const std::wstring& name)
{
    lookingUp_ = name;
    lookup_->lookUp(plat::toCodePage(name));
    UpdateNote();
}

void CDevFinderDlg::OnLookedUp(const std::wstring& name, bool found, const std::wstring& address)
{
    if (name == lookingUp_)
        lookingUp_.clear();
    lookedUp_ = name;
    lookedUpFound_ = found;
    lookedUpAddress_ = address;
    if (found)
        resolved_[name] = address;
    UpdateButtons();
    if (!searchWanted_.empty() && searchWanted_ == name) {
        searchWanted_.clear();
        if (found && byAddress_->isChecked())
            QueryTypedDevice(name, address);
    }
}

void CDevFinderDlg::SetSearching(bool on)
{
    if (on == searching_)
        return;
    search_->setEnabled(!on);
    stop_->setEnabled(on);
    cancel_->setEnabled(!on);
    searching_ = on;
    UpdateButtons();
}

void CDevFinderDlg::accept()
{
    if (searching_) {
        if (engine_)
            engine_->CancelSearch();
        SetSearching(false);
    }
    EndQuery();
    community_ = communityEdit_->text().left(kCommunityChars).toStdWString();
    const std::wstring chosen = GetChosenAddress();
    if (chosen.empty())
        return;
    preselect_ = chosen;
    preselectPending_ = false;
    // Its IPv4 value: an address text read, a name's from its look-up here (never looked up again).
    chosenIPv4_ = 0;
    const auto known = resolved_.find(chosen);
    const std::wstring v4 = IsAddressText(chosen)      ? chosen
                            : known != resolved_.end() ? known->second
                                                       : std::wstring();
    if (faxaddr::IsValidIPv4Address(v4)) {
        const plat::ResolvedAddress read = faxaddr::ReadNumericAddress(v4);
        chosenIPv4_ = reinterpret_cast<const sockaddr_in*>(&read.address)->sin_addr.s_addr;
    }
    name_ = chosen;
    if (!auto_->isChecked()) {
        const std::wstring typed = address_->text().left(kAddressChars).toStdWString();
        if (!IsAddressText(typed))
            name_ = typed;
    }
    model_.clear();
    location_.clear();
    deviceId_.clear();
    const int position = devices_->SelectedPosition();
    if (position >= 0 && static_cast<std::size_t>(position) < store_.size()) {
        const DeviceEntry& record = store_[position];
        model_ = plat::fromCodePage(record.model);
        location_ = record.location;
        deviceId_ = plat::fromCodePage(record.deviceId);
    }
    QDialog::accept();
}

void CDevFinderDlg::reject()
{
    if (searching_) {
        if (engine_)
            engine_->CancelSearch();
        SetSearching(false);
    }
    EndQuery();
    QDialog::reject();
}

std::uint32_t CDevFinderDlg::GetChosenIPv4() const
{
    return chosenIPv4_;
}
