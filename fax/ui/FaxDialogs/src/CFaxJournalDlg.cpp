// The fax journal.
#include "CFaxJournalDlg.h"

#include "CFaxPreviewDlg.h"
#include "FaxRequests.h"
#include "JournalHtml.h"
#include "JournalText.h"

#include "controls/QVRMessageBox.h"
#include "launch/OpenerWatch.h"
#include "plat/path.h"

#include <faxcommon/FaxCredentials.h>
#include <faxcommon/LocalizeDialog.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PrinterInfo.h>
#include <faxcommon/WindowUtil.h>

#include <plat/pendingdelete.h>
#include <plat/text.h>
#include <statusmon/Spooler.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <unistd.h>

using faxdlg::CDialogResize;
using faxdlg::DluRect;

namespace {

// A test's bound of the exchanges; 0: kExchangeMs.
std::atomic<std::uint32_t>& ExchangeBound()
{
    static std::atomic<std::uint32_t> bound{0};
    return bound;
}

constexpr std::size_t kImageHeaderSize = 16;
constexpr int kFilterMenu = 108;

struct FilterItem {
    int id;
    const wchar_t* text;
    std::uint32_t mask;
};
constexpr FilterItem kFilterItems[] = {{40003, L"All", CJobRecsListView::kAll},
                                       {40005, L"Sending", 0x1},
                                       {40006, L"Sent", 0x2},
                                       {40008, L"Errors", 0x1F8},
                                       {40007, L"Received", 0x4}};

std::mutex& HookLock()
{
    static std::mutex m;
    return m;
}
std::function<std::vector<FaxPrinterItem>()>& Lister()
{
    static std::function<std::vector<FaxPrinterItem>()> f;
    return f;
}
std::function<bool(const std::filesystem::path&)>& Opener()
{
    static std::function<bool(const std::filesystem::path&)> f;
    return f;
}
std::function<int(QMenu&)>& MenuHook()
{
    static std::function<int(QMenu&)> f;
    return f;
}

// A message box's style: OK, with the error icon.
constexpr unsigned kErrorBox = 0x10;

// Hands the file to the desktop's opener and returns at once; it goes at the next start. Once the
// opener is seen to fail, on the application's loop, the file and then its folder (when empty) go
// at once, and the dialog, when still there, tells what could not be opened (text `what`).
void OpenDocument(const std::filesystem::path& file, QWidget* dialog, unsigned what)
{
    std::function<bool(const std::filesystem::path&)> opener;
    {
        std::lock_guard<std::mutex> l(HookLock());
        opener = Opener();
    }
    const auto ended = [file, owner = QPointer<QWidget>(dialog), what](bool opened) {
        if (opened)
            return;
        plat::deleteFileOrAtRestart(file);
        std::error_code ec;
        std::filesystem::remove(file.parent_path(), ec);
        if (owner.isNull())
            return;
        QVRMessageBox box(owner, owner->windowTitle().toStdWString(),
                          JournalText(what) + L"\n" + OpenerWatch::FailureText(plat::toWide(file)), kErrorBox,
                          L"");
        box.DoModal();
    };
    plat::deleteAtRestart(file);
    if (opener) {
        const bool opened = opener(file);
        QMetaObject::invokeMethod(
            qApp, [ended, opened] { ended(opened); }, Qt::QueuedConnection);
    } else if (!OpenerWatch::OpenThen(file.string(), nullptr, ended)) {
        ended(false);
    }
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b)
{
    return QString::compare(QString::fromStdWString(a), QString::fromStdWString(b), Qt::CaseInsensitive) == 0;
}

// A new folder of the user's own (0700) in the temporary folder; empty when none could be made.
std::filesystem::path PrivateFolder()
{
    std::error_code ec;
    std::string folder = (std::filesystem::temp_directory_path(ec) / "nfpXXXXXX").string();
    if (ec || !::mkdtemp(folder.data()))
        return {};
    return folder;
}

// The fax server's credentials a resend request carries, overwritten.
void WipeCredentials(std::string& request)
{
    constexpr std::size_t at = 536;
    if (faxpipe::GetU32(request, 0) == faxpipe::FAXWATCH_CMD_FAX_START_RESEND && request.size() >= at)
        std::fill(request.begin() + at, request.begin() + std::min(request.size(), at + sizeof(FaxCredentials)), '\0');
}

// Copies the file to a new one, never replacing what is there: false when it cannot.
bool CopyExclusive(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::ifstream in(from, std::ios::binary);
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (!in || fd < 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    while (ok && in) {
        in.read(buffer, sizeof buffer);
        const std::streamsize got = in.gcount();
        for (std::streamsize done = 0; ok && done < got;) {
            const ssize_t n = ::write(fd, buffer + done, static_cast<std::size_t>(got - done));
            ok = n > 0;
            done += n > 0 ? n : 0;
        }
    }
    ok = ::close(fd) == 0 && ok && !in.bad();
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

} // namespace

std::vector<FaxPrinterItem> EnumFaxPrinters()
{
    std::function<std::vector<FaxPrinterItem>()> lister;
    {
        std::lock_guard<std::mutex> l(HookLock());
        lister = Lister();
    }
    if (lister)
        return lister();
    std::vector<FaxPrinterItem> out;
    std::vector<Spooler::Printer> printers;
    if (!Spooler::EnumPrinters(printers))
        return out;
    for (const auto& p : printers) {
        faxutil::PRINTER_INFO_2W* info = nullptr;
        if (FAILED(faxutil::QueryPrinterInfo2(&info, p.name, faxutil::PRINTER_ACCESS_USE)) || !info)
            continue;
        FaxPrinterItem item;
        item.printerName = info->pPrinterName ? info->pPrinterName : L"";
        item.driverName = info->pDriverName ? info->pDriverName : L"";
        std::wstring server = info->pServerName ? info->pServerName : L"";
        for (int i = 0; i < 2 && !server.empty() && server[0] == L'\\'; ++i)
            server.erase(0, 1);
        item.serverName = server;
        faxutil::FreePrinterInfo(info);
        if (!item.printerName.empty() && EqualNoCase(item.driverName, L"CALDER PC Fax"))
            out.push_back(std::move(item));
    }
    return out;
}

void SetFaxPrinterLister(std::function<std::vector<FaxPrinterItem>()> lister)
{
    std::lock_guard<std::mutex> l(HookLock());
    Lister() = std::move(lister);
}

void SetJournalOpener(std::function<bool(const std::filesystem::path&)> opener)
{
    std::lock_guard<std::mutex> l(HookLock());
    Opener() = std::move(opener);
}

void CFaxJournalDlg::SetFilterMenuHook(std::function<int(QMenu&)> hook)
{
    std::lock_guard<std::mutex> l(HookLock());
    MenuHook() = std::move(hook);
}

std::string FaxImageRequest(const std::wstring& port, DWORD faxId, bool secure)
{
    std::string request =
        CommandBlock(secure ? faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE : faxpipe::FAXWATCH_CMD_GET_IMAGE, faxId);
    faxpipe::PutText16(request, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, port);
    return request;
}

bool FaxImageWantsPlain(HRESULT hr)
{
    return hr == E_INVALIDARG || hr == E_NOTIMPL;
}

HRESULT SaveFaxImage(HRESULT hr, const std::string& reply, bool secure, const std::filesystem::path& file,
                     bool& hadCover)
{
    if (FAILED(hr))
        return hr;
    if (reply.size() < kImageHeaderSize)
        return E_FAIL;
    // The server's own read of the image.
    const HRESULT read = static_cast<HRESULT>(faxpipe::GetU32(reply, 12));
    if (FAILED(read))
        return read;
    if (reply.size() == kImageHeaderSize)
        return E_FAIL;
    const std::uint64_t at = faxpipe::GetU32(reply, 0);
    std::uint64_t size = faxpipe::GetU32(reply, 4);
    if (at > reply.size() || size > reply.size() - at)
        return E_FAIL;
    std::string data = reply.substr(at, size);
    if (secure) {
        DWORD length = static_cast<DWORD>(data.size());
        hr = CFaxCredentials::Scramble(data.data(), length, data.data(), &length, false);
        if (FAILED(hr))
            return hr;
        data.resize(length);
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out)
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    hadCover = faxpipe::GetU32(reply, 8) != 0;
    return S_OK;
}

CFaxJournalDlg::CFaxJournalDlg(const std::wstring& printerName)
    : CHelpWindowT(faxui::kTopicJournal), printerName_(printerName.substr(0, 259))
{
    setWindowTitle(QString::fromStdWString(JournalText(217)));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("10"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const char* icons[] = {"view-refresh", "document-print-preview", "mail-send", "edit-delete", "document-print",
                           "view-filter"};
    for (int command = Refresh; command <= Filter; ++command) {
        QAction* a = toolbar_->addAction(QIcon::fromTheme(QString::fromLatin1(icons[command - Refresh])),
                                         QString::fromStdWString(JournalText(700 + command)));
        a->setObjectName(QString::number(command));
        a->setToolTip(QString::fromStdWString(JournalText(720 + command)));
        connect(a, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
    list_ = new CJobRecsListView(this);
    list_->setGeometry(DluRect(7, 7, 513, 255));
    resendBox_ = new QGroupBox(QStringLiteral("Resend using"), this);
    resendBox_->setObjectName(QStringLiteral("1080"));
    resendBox_->setGeometry(DluRect(7, 266, 513, 32));
    printers_ = new QComboBox(this);
    printers_->setObjectName(QStringLiteral("1081"));
    printers_->setGeometry(DluRect(14, 277, 499, 14));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("1090"));
    status_->setGeometry(DluRect(7, 300, 398, 24));
    status_->setWordWrap(true);
    help_ = new QPushButton(QStringLiteral("Help"), this);
    help_->setObjectName(QString::number(faxui::IDHELP));
    help_->setGeometry(DluRect(410, 305, 50, 14));
    help_->setAutoDefault(false);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setObjectName(QStringLiteral("1040"));
    close_->setGeometry(DluRect(470, 305, 50, 14));
    close_->setAutoDefault(false);
    close_->setCursor(Qt::ArrowCursor);
    toolbar_->setCursor(Qt::ArrowCursor);
    resize(faxdlg::DluSize(527, 326));
    ConnectHelpButton(help_);
    connect(close_, &QPushButton::clicked, this, [this] { done(2); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommandStates(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnCommand(Preview); });
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { ContextMenu(p); });
    connect(printers_, &QComboBox::activated, this, [this] { OnPrinterChanged(); });
    connect(&resendTimer_, &QTimer::timeout, this, [this] { OnTimer(kResendTimer); });
    static const UINT exchangeDone = faxui::RegisterWindowMessage(L"CFaxJournalDlg exchange done");
    messages_.Connect(this, [this](UINT message, quintptr, qintptr) {
        if (message == exchangeDone)
            OnExchangeDone();
    });
    const std::uint32_t bound = ExchangeBound() ? ExchangeBound().load() : kExchangeMs;
    exchanges_ = std::make_unique<faxpipe::PipeRound>([this] { messages_.Post(exchangeDone); }, bound, bound);
}

void CFaxJournalDlg::SetExchangeBoundForTests(std::uint32_t ms)
{
    ExchangeBound() = ms;
}

QString CFaxJournalDlg::StatusText() const
{
    return status_->text();
}

void CFaxJournalDlg::ShowLoad(HRESULT hr, bool parsed, const faxpipe::ExchangeEnd& end)
{
    if (parsed) {
        status_->clear();
        rowsNotCurrent_ = false;
    } else {
        // A failure the server stated, an answer that is no journal, or none.
        std::wstring text = end.answered && FAILED(hr)
                                ? faxloc::FormatText(JournalText(743), static_cast<unsigned>(hr))
                                : JournalText(SUCCEEDED(hr) || end.garbled ? 741 : 740);
        rowsNotCurrent_ = list_->topLevelItemCount() > 0;
        if (rowsNotCurrent_)
            text += JournalText(742);
        status_->setText(QString::fromStdWString(text));
    }
    // Rows not current are shown greyed.
    const QBrush brush = rowsNotCurrent_ ? palette().brush(QPalette::Disabled, QPalette::Text) : QBrush();
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        for (int c = 0; c < list_->columnCount(); ++c)
            list_->topLevelItem(i)->setForeground(c, brush);
}

CFaxJournalDlg::~CFaxJournalDlg()
{
    resendTimer_.stop();
    exchanges_->Stop();
    DropActions();
}

int CFaxJournalDlg::DoModal(QWidget* owner)
{
    if (owner)
        setParent(owner, windowFlags() | Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    faxdlg::RunModal(*this);
    resendTimer_.stop();
    exchanges_->Stop();
    ended_ = true;
    DropActions();
    return 2;
}

QAction* CFaxJournalDlg::Action(int command) const
{
    return toolbar_->findChild<QAction*>(QString::number(command));
}

bool CFaxJournalDlg::CommandEnabled(int command) const
{
    QAction* a = Action(command);
    return a && a->isEnabled();
}

void CFaxJournalDlg::OnInitDialog()
{
    list_->InitColumns();
    list_->SetSortColumn(0, false);
    const int toolbarHeight = toolbar_->sizeHint().height();
    toolbar_->setGeometry(0, 0, width(), toolbarHeight);
    QRect r = list_->geometry();
    r.setTop(r.top() + toolbarHeight);
    list_->setGeometry(r);
    faxloc::LocalizeDialog(this, kDialogId);
    faxui::SetJournalDialogIcon(this);
    setSizeGripEnabled(true);
    resize_.Add(toolbar_, CDialogResize::SizeX);
    resize_.Add(list_, CDialogResize::SizeX | CDialogResize::SizeY);
    resize_.Add(resendBox_, CDialogResize::SizeX | CDialogResize::MoveY);
    resize_.Add(printers_, CDialogResize::SizeX | CDialogResize::MoveY);
    resize_.Add(help_, CDialogResize::MoveX | CDialogResize::MoveY);
    resize_.Add(close_, CDialogResize::MoveX | CDialogResize::MoveY);
    resize_.Init(size());

    const bool named = !printerName_.empty();
    if (named) {
        ReadPrinterDetails();
        if (details_.loaded && (details_.attributes & faxutil::PRINTER_ATTRIBUTE_NETWORK)) {
            std::wstring server = details_.hasServer ? details_.serverName : std::wstring();
            if (server.empty()) {
                char host[256] = {};
                ::gethostname(host, sizeof host - 1);
                server = L"\\\\" + plat::fromUtf8(host);
            }
            setWindowTitle(QString::fromStdWString(faxloc::FormatText(JournalText(218), server)));
        }
    }
    FillFaxPrinters();
    if (named) {
        printers_->setCurrentIndex(-1);
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (EqualNoCase(items_[i].printerName, printerName_)) {
                printers_->setCurrentIndex(static_cast<int>(i));
                break;
            }
    } else if (!items_.empty()) {
        printers_->setCurrentIndex(0);
        OnPrinterChanged();
    }
    printers_->setEnabled(items_.size() >= 2);
    UpdateCommandStates();
    setMinimumSize(size());
    initialised_ = true;
    // The first load, once the window is up.
    QMetaObject::invokeMethod(this, [this] { OnJournalCompleted(0, 0); }, Qt::QueuedConnection);
}

void CFaxJournalDlg::FillFaxPrinters()
{
    printers_->clear();
    items_.clear();
    QString local, connection;
    faxui::SelectSystemIcon(local, true);
    faxui::SelectSystemIcon(connection, false);
    for (FaxPrinterItem& item : EnumFaxPrinters()) {
        if (item.printerName.empty())
            continue;
        if (item.serverName.empty())
            printers_->addItem(QIcon::fromTheme(local), QString::fromStdWString(item.printerName));
        else
            printers_->addItem(QIcon::fromTheme(connection),
                               QString::fromStdWString(faxloc::FormatText(L"%s on %s", item.driverName, item.serverName)));
        items_.push_back(std::move(item));
    }
}

void CFaxJournalDlg::ReadPrinterDetails()
{
    QueryFaxPrinter(printerName_, details_);
}

void CFaxJournalDlg::OnPrinterChanged()
{
    const int index = printers_->currentIndex();
    if (index < 0 || index >= static_cast<int>(items_.size()))
        return;
    printerName_ = items_[index].printerName;
    ReadPrinterDetails();
}

std::wstring CFaxJournalDlg::PortName() const
{
    return details_.portName;
}

void CFaxJournalDlg::Request(UserRequest action)
{
    if (ended_)
        return;
    action.server = details_.PipeServer();
    actions_.push_back(std::move(action));
    StartNext();
}

void CFaxJournalDlg::StartNext()
{
    if (ended_ || exchanges_->Busy())
        return;
    if (!actions_.empty()) {
        UserRequest next = std::move(actions_.front());
        actions_.pop_front();
        std::string request = std::move(next.request);
        next.request.clear();
        if (exchanges_->StartOne(next.server, std::move(request), next.large, static_cast<int>(next.ask)))
            current_ = std::move(next);
        return;
    }
    if (!loadWanted_.empty()) {
        std::string request = std::move(loadWanted_);
        loadWanted_.clear();
        Exchange(Ask::Journal, std::move(request), true);
    }
}

void CFaxJournalDlg::DropActions()
{
    std::error_code ec;
    for (UserRequest& action : actions_) {
        WipeCredentials(action.request);
        if (!action.folder.empty())
            std::filesystem::remove(action.folder, ec);
    }
    actions_.clear();
    if (!current_.folder.empty())
        std::filesystem::remove(current_.folder, ec);
    current_ = UserRequest{};
}

bool CFaxJournalDlg::GetSelectedEntry(JournalEntry& entry) const
{
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return false;
    // The first selected item in list order.
    QTreeWidgetItem* first = nullptr;
    int best = -1;
    for (QTreeWidgetItem* item : selected) {
        const int at = list_->indexOfTopLevelItem(item);
        if (best < 0 || at < best) {
            best = at;
            first = item;
        }
    }
    return list_->FindEntry(CJobRecsListView::ItemId(first), entry);
}

void CFaxJournalDlg::UpdateCommandStates()
{
    const int n = static_cast<int>(list_->selectedItems().size());
    const bool idle = resendState_ == 0;
    JournalEntry entry;
    const bool found = n == 1 && GetSelectedEntry(entry);
    const std::uint32_t state = found ? entry.State() : 0;
    // A job of a fax that was never stored (fax 0) has nothing to show or send again.
    const bool stored = !found || entry.RefFaxId() != 0;
    Action(Refresh)->setEnabled(idle);
    Action(Preview)->setEnabled(idle && n == 1 && stored);
    Action(Resend)->setEnabled(idle && found && stored && state != 20 && state != 23 && state != 24);
    Action(Delete)->setEnabled(idle && n > 0);
    Action(PrintList)->setEnabled(true);
    Action(Filter)->setEnabled(true);
    list_->setEnabled(idle);
    UpdateCursor();
}

void CFaxJournalDlg::UpdateCursor()
{
    // Busy: the wait cursor over the client area, the arrow over Close and the toolbar.
    if (resendState_ == 3)
        setCursor(Qt::WaitCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void CFaxJournalDlg::OnCommand(int command)
{
    switch (command) {
    case Refresh:
        QMetaObject::invokeMethod(this, [this] { OnJournalCompleted(0, 0); }, Qt::QueuedConnection);
        break;
    case Preview:
        if (CommandEnabled(Preview))
            OnPreview();
        break;
    case Resend:
        if (CommandEnabled(Resend))
            OnResend();
        break;
    case Delete:
        if (CommandEnabled(Delete))
            OnDelete();
        break;
    case PrintList:
        OnPrintList();
        break;
    case Filter:
        OnFilter();
        break;
    default:
        break;
    }
}

void CFaxJournalDlg::OnPreview()
{
    JournalEntry entry;
    if (!GetSelectedEntry(entry) || !details_.loaded)
        return;
    UserRequest action;
    action.ask = Ask::Image;
    action.folder = PrivateFolder();
    if (action.folder.empty())
        return;
    action.request =
        FaxImageRequest(PortName().empty() ? L"CALDER PC Fax Port" : PortName(), entry.RefFaxId(), action.secure);
    action.large = true;
    action.received = entry.State() == 20;
    Request(std::move(action));
}

void CFaxJournalDlg::ShowPreview(const UserRequest& action, HRESULT hr, const std::string& reply)
{
    const std::filesystem::path file = action.folder / "nfp.tmp";
    bool hadCover = false;
    if (SUCCEEDED(SaveFaxImage(hr, reply, action.secure, file, hadCover))) {
        if (action.received) {
            // A received fax is a PDF document: a copy of its own opens in the desktop's reader.
            std::filesystem::path pdf = file;
            pdf.replace_extension(".pdf");
            if (CopyExclusive(file, pdf))
                OpenDocument(pdf, this, 746);
        } else {
            CFaxPreviewDlg preview(plat::toWide(file), false);
            preview.DoModal(this);
        }
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    std::filesystem::remove(action.folder, ec); // stays while the copy is read
}

void CFaxJournalDlg::OnResend()
{
    JournalEntry entry;
    // One resend at a time: a click while its start is asked asks nothing more.
    const auto starting = [](const UserRequest& a) { return a.ask == Ask::ResendStart; };
    if (!GetSelectedEntry(entry) || (exchanges_->Busy() && starting(current_)) ||
        std::any_of(actions_.begin(), actions_.end(), starting))
        return;
    std::string r(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(r, 0, faxpipe::FAXWATCH_CMD_FAX_START_RESEND);
    faxpipe::PutU32(r, 4, 1);
    faxpipe::PutU32(r, 8, entry.Id());
    faxpipe::PutText16(r, 12, 520, PortName());
    faxpipe::PutU32(r, 532, 908);
    faxutil::PRINTER_INFO_9W* info = nullptr;
    if (SUCCEEDED(faxutil::QueryPrinterInfo9(&info, printerName_, faxutil::PRINTER_ACCESS_USE)) && info &&
        info->pDevMode) {
        const auto* devMode = static_cast<const std::uint8_t*>(info->pDevMode);
        std::uint16_t extra = 0;
        std::memcpy(&extra, devMode + 70, sizeof extra);
        if (extra >= 3556)
            std::memcpy(r.data() + 536, devMode + 220 + 1504, sizeof(FaxCredentials));
    }
    faxutil::FreePrinterInfo(info);
    UserRequest action;
    action.ask = Ask::ResendStart;
    action.request = std::move(r);
    Request(std::move(action));
}

void CFaxJournalDlg::OnActionDone(UserRequest& action, HRESULT hr, std::string& reply)
{
    switch (action.ask) {
    case Ask::Delete:
        OnJournalCompleted(0, 0);
        break;
    case Ask::ResendStart:
        WipeCredentials(reply);
        if (FAILED(hr) || resendState_ != 0)
            break;
        resendTask_ = faxpipe::GetU32(reply, 4);
        resendState_ = 3;
        resendTimer_.start(kResendPeriodMs);
        UpdateCommandStates();
        break;
    case Ask::Image:
        ShowPreview(action, hr, reply);
        break;
    default:
        break;
    }
}

void CFaxJournalDlg::OnTimer(int timerId)
{
    // One exchange at a time: a tick while one is in flight asks nothing.
    if (timerId != kResendTimer || resendState_ != 3 || exchanges_->Busy())
        return;
    Exchange(Ask::Progress, CommandBlock(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, resendTask_), false);
}

bool CFaxJournalDlg::Exchange(Ask ask, std::string request, bool large)
{
    if (!exchanges_->StartOne(details_.PipeServer(), std::move(request), large, static_cast<int>(ask)))
        return false;
    askedOf_ = details_.PipeServer() + L"|" + PortName();
    // The wait for the journal shows, up to its answer.
    if (ask == Ask::Journal)
        status_->setText(QString::fromStdWString(JournalText(744)));
    return true;
}

void CFaxJournalDlg::OnExchangeDone()
{
    faxpipe::PipeRound::Exchange done;
    if (ended_ || !exchanges_->TakeOne(done))
        return;
    const Ask ask = static_cast<Ask>(done.kind);
    const HRESULT hr = done.hr;
    if (ask == Ask::Journal) {
        // An answer for another printer's server or port than the current one is dropped.
        std::vector<JournalEntry> entries;
        const bool current = askedOf_ == details_.PipeServer() + L"|" + PortName();
        const bool parsed = current && SUCCEEDED(hr) && ParseJournalReply(done.reply, entries);
        if (current)
            ShowLoad(hr, parsed, done.end);
        if (parsed) {
            list_->Update(entries);
            ShowLoad(hr, true);
            // A list that took the focus while it was empty shows its first row as current, as
            // taking the focus when filled does.
            if (list_->hasFocus() && !list_->currentItem() && list_->topLevelItemCount() > 0)
                list_->setCurrentItem(list_->topLevelItem(0));
        }
        UpdateCommandStates();
    } else if (ask == Ask::Progress) {
        OnResendProgress(hr, done.reply);
    } else {
        WipeCredentials(done.request);
        UserRequest action = std::move(current_);
        current_ = UserRequest{};
        if (action.ask == Ask::Image && action.secure && FaxImageWantsPlain(hr)) {
            // A server without the secure form: the plain request, before what waits.
            action.secure = false;
            action.request = std::move(done.request);
            faxpipe::PutU32(action.request, 0, faxpipe::FAXWATCH_CMD_GET_IMAGE);
            actions_.push_front(std::move(action));
        } else if (action.ask == Ask::Image) {
            // What waits runs while the preview is shown.
            StartNext();
            OnActionDone(action, hr, done.reply);
            return;
        } else {
            OnActionDone(action, hr, done.reply);
        }
    }
    StartNext();
}

void CFaxJournalDlg::OnResendProgress(HRESULT hr, const std::string& r)
{
    if (resendState_ != 3 || FAILED(hr) || faxpipe::GetU32(r, 4) != 2)
        return;
    resendState_ = 0;
    resendTimer_.stop();
    const std::uint32_t task = resendTask_;
    const auto result = static_cast<HRESULT>(faxpipe::GetU32(r, 8));
    resendTask_ = 0;
    UpdateCommandStates();
    // A resend finished: the journal as it stands now, unless the task failed.
    QMetaObject::invokeMethod(this, [this, task, result] { OnJournalCompleted(task, result, true); },
                              Qt::QueuedConnection);
}

void CFaxJournalDlg::OnDelete()
{
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < list_->topLevelItemCount() && ids.size() < kMaxDeleted; ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        JournalEntry entry;
        if (item->isSelected() && list_->FindEntry(CJobRecsListView::ItemId(item), entry))
            ids.push_back(entry.Id());
    }
    if (ids.empty())
        return;
    std::string r(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(r, 0, faxpipe::FAXWATCH_CMD_FAX_DELETE_JOBS);
    faxpipe::PutU32(r, 8, static_cast<std::uint32_t>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i)
        faxpipe::PutU32(r, 12 + 4 * i, ids[i]);
    // The journal is read again once the server answered, whatever it answered.
    UserRequest action;
    action.ask = Ask::Delete;
    action.request = std::move(r);
    Request(std::move(action));
}

void CFaxJournalDlg::OnPrintList()
{
    const std::filesystem::path folder = PrivateFolder();
    if (folder.empty())
        return;
    const std::filesystem::path page = folder / "nfp.htm";
    if (WriteJournalHtml(page, windowTitle().toStdWString(), *list_)) {
        OpenDocument(page, this, 745);
    } else {
        plat::deleteFileOrAtRestart(page);
        std::error_code ec;
        std::filesystem::remove(folder, ec);
    }
}

int CFaxJournalDlg::CheckedFilterItem() const
{
    const std::uint32_t mask = list_->GetFilter();
    if (mask == 0)
        return 40003;
    for (const FilterItem& f : kFilterItems)
        if (f.mask == mask)
            return f.id;
    return 0;
}

QMenu* CFaxJournalDlg::MakeFilterMenu()
{
    auto* menu = new QMenu(this);
    QMenu* popup = menu->addMenu(QStringLiteral("Filter"));
    popup->setObjectName(QStringLiteral("Filter"));
    const int checked = CheckedFilterItem();
    for (const FilterItem& f : kFilterItems) {
        QAction* a = popup->addAction(QString::fromWCharArray(f.text));
        a->setObjectName(QString::number(f.id));
        a->setCheckable(true);
        a->setChecked(f.id == checked);
    }
    return menu;
}

void CFaxJournalDlg::OnFilter()
{
    faxloc::CLocalizedMenu localized;
    QMenu* menu = MakeFilterMenu();
    localized.LocalizeMenu(kFilterMenu, menu);
    QMenu* popup = menu->findChild<QMenu*>(QStringLiteral("Filter"));
    std::function<int(QMenu&)> hook;
    {
        std::lock_guard<std::mutex> l(HookLock());
        hook = MenuHook();
    }
    int chosen = 0;
    if (hook) {
        chosen = hook(*popup);
    } else {
        QWidget* button = toolbar_->widgetForAction(Action(Filter));
        const QPoint at = button ? button->mapToGlobal(button->rect().bottomLeft()) : QCursor::pos();
        if (QAction* a = popup->exec(at))
            chosen = a->objectName().toInt();
    }
    if (chosen) {
        if (QAction* a = popup->findChild<QAction*>(QString::number(chosen)))
            Action(Filter)->setText(a->text().left(259));
        ApplyFilterChoice(chosen);
    }
}

void CFaxJournalDlg::ApplyFilterChoice(int itemId)
{
    for (const FilterItem& f : kFilterItems)
        if (f.id == itemId)
            list_->SetFilter(f.mask);
}

void CFaxJournalDlg::ContextMenu(const QPoint& at)
{
    QMenu menu(this);
    for (int command : {Preview, Resend, Delete}) {
        QAction* a = menu.addAction(QString::fromStdWString(JournalText(700 + command)));
        a->setObjectName(QString::number(command));
        a->setEnabled(CommandEnabled(command));
    }
    if (QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(at)))
        OnCommand(chosen->objectName().toInt());
}

void CFaxJournalDlg::OnJournalCompleted(std::uintptr_t taskId, std::intptr_t result, bool resendCompleted)
{
    if (!details_.loaded)
        return;
    if (result >= 0 && static_cast<HRESULT>(result) >= 0) {
        std::string r = CommandBlock(faxpipe::FAXWATCH_CMD_GET_JOURNAL,
                                     resendCompleted ? 0u : static_cast<std::uint32_t>(taskId));
        faxpipe::PutText16(r, 12, 8192, PortName());
        // While another exchange is in flight, the latest load asked for follows it.
        if (!Exchange(Ask::Journal, r, true) && !ended_)
            loadWanted_ = std::move(r);
    }
    UpdateCommandStates();
}

void CFaxJournalDlg::closeEvent(QCloseEvent* event)
{
    event->accept();
    done(2);
}

void CFaxJournalDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (initialised_)
        resize_.Apply(size());
}
