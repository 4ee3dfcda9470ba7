#include "settings/CSendFile.h"

#include "UIManager.h"
#include "controls/DialogSkin.h"
#include "controls/IDialogHost.h"
#include "deviceio/NetworkEmulation.h"
#include "deviceio/PjlText.h"
#include "deviceio/QVRDevicePJL.h"
#include "deviceio/TCPClient.h"
#include "deviceio/UsbPjlLink.h"
#include "localization/LocalizeText.h"
#include "plat/clock.h"
#include "plat/path.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>

namespace {

constexpr const wchar_t* kNotResponding =
    L"Device is not responding. Please check that it is turned on and it's connection status.";
constexpr std::uint16_t kPjlPort = 9100;
constexpr std::uint32_t kUsbChunk = 4096;
// A network write of the file goes out in blocks of 44 segments of 1460 bytes (a full Ethernet
// frame's payload), each segment given the pause to leave; a write per segment kept the port's
// sends and the device's reads to a segment each.
constexpr std::uint32_t kSegment = 1460;
constexpr std::uint32_t kNetworkChunk = 44 * kSegment;
constexpr std::uint32_t kUsbPauseMs = 500;
constexpr std::uint32_t kNetworkPauseMs = 100;
constexpr std::uint64_t kSettleMs = 10000;
constexpr std::uint64_t kUsbRestartMs = 15000;
constexpr std::uint64_t kNetworkRestartMs = 45000;
constexpr unsigned kIconInformation = 64;
// How often the progress shows while a file goes out; the count at the end always shows.
constexpr auto kProgressEvery = std::chrono::milliseconds(40);

std::mutex g_hookLock;
CSendFile::TestHook g_hook;

// A dialog text in the user's language.
QString text(const wchar_t* english)
{
    return QString::fromStdWString(DialogText(english));
}

// A message text translated by the message rule.
std::wstring translated(const std::wstring& english)
{
    std::wstring t = english;
    LocalizeText(t);
    return t;
}

// A label with its control id; sunken ones show values.
QLabel* label(QWidget* parent, const char* id, const QString& text, bool sunken = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(id);
    if (sunken)
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return l;
}

} // namespace

// The controls of the dialog, with OK off until the transfer has ended.
CSendFile::CSendFile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(text(L"Downloading ..."));
    pathText_ = label(this, "1043", QString(), true);
    sizeText_ = label(this, "1052", QStringLiteral(" "), true);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("1053");
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    percentText_ = label(this, "1054", QStringLiteral("0%"));
    status_ = label(this, "1056", QStringLiteral(" "), true);
    status_->setWordWrap(true);
    ok_ = new QPushButton(text(L"OK"), this);
    ok_->setObjectName("1057");
    ok_->setEnabled(false);
    connect(ok_, &QPushButton::clicked, this, [this] { done(result_); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(label(this, "1050", text(L"File name:")), 0, 0);
    grid->addWidget(pathText_, 0, 1, 1, 2);
    grid->addWidget(label(this, "1051", text(L"File size:")), 1, 0);
    grid->addWidget(sizeText_, 1, 1, 1, 2);
    grid->addWidget(progress_, 2, 0, 1, 2);
    grid->addWidget(percentText_, 2, 2);
    grid->addWidget(label(this, "1055", text(L"Status:")), 3, 0);
    grid->addWidget(status_, 3, 1, 1, 2);
    grid->addWidget(ok_, 4, 2);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(380);

    SkinDialog(*this);
    if (DialogHost()->IsRightToLeft())
        setLayoutDirection(Qt::RightToLeft);
}

// Waits for a worker that still runs.
CSendFile::~CSendFile()
{
    if (worker_.joinable())
        worker_.join();
    closeTransport();
}

// Opens port 9100 of a network device, or the USB device with the standard time-outs.
bool CSendFile::OpenConnection(const DeviceData& device)
{
    closeTransport();
    device_ = device;
    if (device.isusb) {
        usb_ = std::make_unique<UsbPjlLink>(device);
        usb_->SetUsbTimeouts();
        open_ = usb_->Open();
    } else {
        tcp_ = std::make_unique<TCPClient>();
        tcp_->Initialize(device.ipaddress, kPjlPort);
        open_ = tcp_->Open() == 1;
    }
    return open_;
}

// Keeps what the dialog sends and shows the file's path.
void CSendFile::SetFile(const std::wstring& path, const std::string& header,
                        const std::optional<std::string>& trailer, bool last)
{
    path_ = path;
    header_ = header;
    trailer_ = trailer;
    last_ = last;
    pathText_->setText(QString::fromStdWString(path));
}

// Closes the connection when the dialog left it open.
void CSendFile::CloseConnection()
{
    if (open_)
        closeTransport();
}

// Gives the connection back.
void CSendFile::closeTransport()
{
    if (usb_)
        usb_->Close();
    if (tcp_)
        tcp_->Close();
    usb_.reset();
    tcp_.reset();
    open_ = false;
}

// Runs the dialog; the transfer starts as the dialog runs, on a worker that leaves the dialog's
// thread free to show and paint meanwhile. What the worker posts is shown once the dialog runs.
int CSendFile::DoModal()
{
    result_ = 0;
    sent_ = 0;
    writes_.clear();
    StartTransfer();
    exec();
    if (worker_.joinable())
        worker_.join();
    // The dialog ends by itself or with OK: either way with the outcome of the transfer.
    return result_;
}

// Starts the worker once.
void CSendFile::StartTransfer()
{
    if (!worker_.joinable())
        worker_ = std::thread([this] { work(); });
}

// Queues f for the dialog's thread; the queue is ours, its event only wakes the dialog.
void CSendFile::post(std::function<void()> f)
{
    posted_.Post(std::move(f));
}

// Shows the bytes sent so far; an update already queued shows the newest count when it runs. The
// worker asks at most every kProgressEvery and for the last chunk: each update lays the dialog out
// and paints it, which for every 1460-byte chunk kept the dialog's thread busy for the whole transfer.
void CSendFile::postProgress()
{
    postedSent_ = sent_;
    postedAt_ = std::chrono::steady_clock::now();
    if (progressPending_.exchange(true))
        return;
    post([this] {
        progressPending_ = false;
        const std::uint64_t sent = sent_;
        const int percent = size_ ? static_cast<int>(sent * 100 / size_) : 0;
        // The bar is painted with the texts in the dialog's next paint, not at once on its own: a
        // dialog that closes right after its last count paints nothing more.
        if (progress_->value() != percent) {
            progress_->setUpdatesEnabled(false);
            progress_->setValue(percent);
            progress_->setUpdatesEnabled(true);
        }
        percentText_->setText(QStringLiteral("%1 %").arg(percent));
        status_->setText(QStringLiteral("%1 ").arg(sent));
    });
}

void CSendFile::flushProgress()
{
    if (postedSent_ != sent_)
        postProgress();
}

// Sets the status line, translated, on the dialog's thread, after the newest count.
void CSendFile::postStatus(const std::wstring& english)
{
    flushProgress();
    QString shown = QString::fromStdWString(translated(english));
    post([this, shown] { status_->setText(shown); });
}

// One write on the open transport; network writes wait at most the pause for each segment.
std::uint32_t CSendFile::WriteChunk(const char* data, std::uint32_t length)
{
    writes_.push_back(length);
    if (usb_)
        return usb_->Write(data, length);
    const std::uint32_t segments = std::max<std::uint32_t>(1, (length + kSegment - 1) / kSegment);
    return tcp_ ? tcp_->WriteData(data, length, pauseMs_ * segments) : 0;
}

// One write of the whole length; a short one sets the status.
bool CSendFile::WriteAll(const char* data, std::uint32_t length)
{
    if (WriteChunk(data, length) == length)
        return true;
    postStatus(L"Error writing to port");
    return false;
}

// Gives a device that took part of the chunk two more chances, each after the pause.
bool CSendFile::SendChunk(const char* data, std::uint32_t length)
{
    std::uint32_t done = WriteChunk(data, length);
    for (int repeat = 0; repeat < 2 && done < length; ++repeat) {
        plat::sleepMs(pauseMs_);
        done += std::min(WriteChunk(data + done, length - done), length - done);
    }
    if (done >= length)
        return true;
    postStatus(L"Error writing to port");
    return false;
}

// The wait for a device without a declared restart time.
void CSendFile::SettleWait(std::uint64_t ms)
{
    const auto& caps = device_.devicecaps;
    if (caps.rebootafterupdate != 1 && caps.rebootmaxtimeout != 0)
        return;
    plat::sleepMs(ms);
}

// Whether the device takes a connection again after its restart.
bool CSendFile::WaitForDevice()
{
    if (device_.isusb)
        return QVRDevicePJL().WaitforDevice(device_) != 0;
    return NetworkEmulation().WaitforDevice(device_) != 0;
}

// Sends the header, the file in chunks and the trailer, lets the device settle and, after the last
// file, waits until it answers again.
void CSendFile::work()
{
    std::wstring message;
    bool sent = false;
    auto finish = [this](int result, const std::wstring& shown) {
        post([this, result, shown] {
            result_ = result;
            if (!shown.empty())
                UIManager::Instance()->ShowMessageBox(shown, kIconInformation, nullptr);
            if (!last_)
                return done(result);
            ok_->setEnabled(true);
            ok_->setDefault(true);
            TestHook hook;
            {
                std::lock_guard<std::mutex> l(g_hookLock);
                hook = g_hook;
            }
            if (hook)
                hook(*this);
        });
    };

    const bool usb = device_.isusb != 0;
    pauseMs_ = usb ? kUsbPauseMs : kNetworkPauseMs;
    const std::uint32_t chunk = usb ? kUsbChunk : kNetworkChunk;
    std::ifstream in(plat::toPath(path_), std::ios::binary | std::ios::ate);
    if (!in) {
        post([this] { pathText_->clear(); });
        return finish(0, L"");
    }
    size_ = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    const QString sizeText = QStringLiteral("%1 bytes").arg(size_);
    post([this, sizeText] { sizeText_->setText(sizeText); });

    // The first count shows once the pause has passed from the start, or at the end.
    postedSent_ = 0;
    postedAt_ = std::chrono::steady_clock::now();
    std::vector<char> buffer;
    try {
        buffer.assign(chunk, '\0');
    } catch (const std::bad_alloc&) {
        postStatus(L"Not enough memory");
    }
    if (!buffer.empty()) {
        if (!open_)
            return finish(0, translated(kNotResponding));
        const std::string head = std::string(kPjlUel) + "@PJL\r\n" + header_;
        bool ok = WriteAll(head.data(), static_cast<std::uint32_t>(head.size()));
        std::uint64_t done = 0;
        while (ok && done < size_) {
            in.read(buffer.data(),
                    static_cast<std::streamsize>(std::min<std::uint64_t>(chunk, size_ - done)));
            const std::streamsize got = in.gcount();
            if (got <= 0) {
                // The file ended early or could not be read: nothing more to send.
                postStatus(L"Unable to read the file");
                ok = false;
                break;
            }
            ok = SendChunk(buffer.data(), static_cast<std::uint32_t>(got));
            if (ok) {
                done += static_cast<std::uint64_t>(got);
                sent_ = done;
                if (done == size_ || std::chrono::steady_clock::now() - postedAt_ >= kProgressEvery)
                    postProgress();
            }
        }
        if (ok) {
            const std::string tail = trailer_ ? *trailer_ : std::string(kPjlUel);
            ok = WriteAll(tail.data(), static_cast<std::uint32_t>(tail.size()));
        }
        if (ok) {
            sent = true;
            postStatus(L"Writing complete.Do not turn off until your machine is initialized");
        }
    }

    if (open_) {
        SettleWait(kSettleMs);
        closeTransport();
    }
    if (last_) {
        if (!WaitForDevice()) {
            message = kNotResponding;
        } else {
            SettleWait(usb ? kUsbRestartMs : kNetworkRestartMs);
            if (!WaitForDevice())
                message = translated(kNotResponding);
        }
    }
    finish(sent ? 1 : 0, message);
}

// Escape and the close button do nothing: the dialog ends by itself or with OK.
void CSendFile::reject() {}

// Enter presses OK only while OK is on.
void CSendFile::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (ok_->isEnabled())
            done(result_);
        return;
    }
    QDialog::keyPressEvent(e);
}

// The path shown; empty when the file could not be opened.
QString CSendFile::PathText() const
{
    return pathText_->text();
}

// The size shown.
QString CSendFile::SizeText() const
{
    return sizeText_->text();
}

// The percentage shown.
QString CSendFile::PercentText() const
{
    return percentText_->text();
}

// The status line shown.
QString CSendFile::StatusText() const
{
    return status_->text();
}

// The progress bar's position.
int CSendFile::Percent() const
{
    return progress_->value();
}

// Whether OK can be pressed.
bool CSendFile::OkEnabled() const
{
    return ok_->isEnabled();
}

// Replaces the user at OK for tests.
void CSendFile::SetTestHook(TestHook hook)
{
    std::lock_guard<std::mutex> l(g_hookLock);
    g_hook = std::move(hook);
}

// Sends each downloaded file through a dialog of its own.
void CSendFile::Install()
{
    NetworkEmulation::SetSendFileRunner([](const DeviceData& device, const std::wstring& path,
                                           const std::string& header,
                                           const std::optional<std::string>& trailer, bool last) {
        CSendFile dialog;
        dialog.OpenConnection(device);
        dialog.SetFile(path, header, trailer, last);
        int result = dialog.DoModal();
        dialog.CloseConnection();
        return result;
    });
}
