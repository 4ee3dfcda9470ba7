#include "settings/CSendFile.h"

#include "deviceio/NetworkEmulation.h"
#include "deviceio/PjlLink.h"
#include "deviceio/PjlText.h"
#include "deviceio/QVRDevicePJL.h"
#include "deviceio/UsbPjlLink.h"
#include "plat/clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

constexpr const wchar_t* kNotResponding =
    L"Device is not responding. Please check that it is turned on and it's connection status.";

std::mutex g_hookLock;
CSendFile::TestHook g_hook;

// The event that has the dialog run what the worker posted.
const QEvent::Type kRunPosted = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

CSendFile::CSendFile(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Sending file"));
    status_ = new QLabel(this);
    status_->setObjectName("status");
    bytes_ = new QLabel(this);
    bytes_->setObjectName("bytes");
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    ok_ = new QPushButton(tr("OK"), this);
    ok_->setObjectName("ok");
    ok_->setEnabled(false);
    connect(ok_, &QPushButton::clicked, this, [this] { done(result_); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(progress_);
    layout->addWidget(bytes_);
    layout->addWidget(ok_);
}

CSendFile::~CSendFile()
{
    if (worker_.joinable())
        worker_.join();
}

// Opens port 9100 of a network device, or the USB device with the standard time-outs.
bool CSendFile::OpenConnection(const DeviceData& device)
{
    device_ = device;
    link_.reset();
    std::unique_ptr<PjlLink> link;
    if (device.isusb) {
        auto usb = std::make_unique<UsbPjlLink>(device);
        usb->SetUsbTimeouts();
        link = std::move(usb);
    } else {
        link = MakeNetworkPjlLink(device);
    }
    if (!link->Open())
        return false;
    link_ = std::move(link);
    return true;
}

void CSendFile::SetFile(const std::wstring& path, const std::string& header,
                        const std::optional<std::string>& trailer, bool last)
{
    path_ = path;
    header_ = header;
    trailer_ = trailer;
    last_ = last;
}

void CSendFile::CloseConnection()
{
    if (link_)
        link_->Close();
    link_.reset();
}

// Runs the transfer on a worker thread while the dialog keeps handling its events.
int CSendFile::DoModal()
{
    if (!link_)
        return 0;
    result_ = 0;
    busy_ = true;
    worker_ = std::thread([this] { work(); });
    int r = exec();
    if (worker_.joinable())
        worker_.join();
    return r;
}

// Queues f for the dialog's thread; the queue is ours, the event only wakes the dialog.
void CSendFile::post(std::function<void()> f)
{
    {
        std::lock_guard<std::mutex> l(postedLock_);
        posted_.push_back(std::move(f));
    }
    QCoreApplication::postEvent(this, new QEvent(kRunPosted));
}

// Runs the posted work in order, one at a time, so a nested event loop inside one keeps the order.
bool CSendFile::event(QEvent* e)
{
    if (e->type() != kRunPosted)
        return QDialog::event(e);
    for (;;) {
        std::function<void()> f;
        {
            std::lock_guard<std::mutex> l(postedLock_);
            if (posted_.empty())
                return true;
            f = std::move(posted_.front());
            posted_.pop_front();
        }
        f();
    }
}

// Sends the header, the file in blocks and the trailer, then waits for the device after the last file.
void CSendFile::work()
{
    auto finish = [this](int result, const std::wstring& message, bool waitForOk) {
        post([this, result, message, waitForOk] {
            busy_ = false;
            result_ = result;
            if (!message.empty())
                ShowPjlMessage(message);
            if (!waitForOk)
                return done(result);
            ok_->setEnabled(true);
            TestHook hook;
            {
                std::lock_guard<std::mutex> l(g_hookLock);
                hook = g_hook;
            }
            if (hook)
                hook(*this);
        });
    };
    auto write = [this](const std::string& bytes) {
        return link_->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == bytes.size();
    };
    std::ifstream in(std::filesystem::path(path_), std::ios::binary | std::ios::ate);
    if (!in)
        return finish(0, L"Unable to read the file", false);
    const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    if (!write(std::string(kPjlUel) + "@PJL\r\n" + header_))
        return finish(0, L"Error writing to port", false);
    std::vector<char> block(link_->BlockSize());
    std::uint64_t done = 0;
    while (done < size) {
        in.read(block.data(),
                static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), size - done)));
        std::streamsize got = in.gcount();
        if (got <= 0)
            return finish(0, L"Unable to read the file", false);
        if (link_->Write(block.data(), static_cast<std::uint32_t>(got)) != static_cast<std::uint32_t>(got))
            return finish(0, L"Error writing to port", false);
        done += static_cast<std::uint64_t>(got);
        sent_ = done;
        int percent = static_cast<int>(done * 100 / size);
        post([this, percent, done] {
            progress_->setValue(percent);
            bytes_->setText(tr("%1 bytes sent").arg(done));
        });
    }
    if (!write(trailer_ ? *trailer_ : std::string(kPjlUel)))
        return finish(0, L"Error writing to port", false);
    post([this] {
        progress_->setValue(100);
        status_->setText(tr("Writing complete.Do not turn off until your machine is initialized"));
    });
    if (!last_)
        return finish(1, L"", false);

    const bool declared = NetworkEmulation::HasDeclaredRestartTime(device_);
    if (!declared)
        plat::sleepMs(10000);
    link_->Close();
    link_.reset();
    const bool usb = device_.isusb != 0;
    auto wait = [this, usb] {
        if (usb)
            return QVRDevicePJL().WaitforDevice(device_) != 0;
        return NetworkEmulation().WaitforDevice(device_) != 0;
    };
    bool answered = wait();
    if (answered) {
        if (!declared)
            plat::sleepMs(usb ? 15000 : 45000);
        answered = wait();
    }
    finish(1, answered ? L"" : kNotResponding, true);
}

// The dialog cannot be dismissed while it sends or waits.
void CSendFile::reject()
{
    if (busy_)
        return;
    done(result_);
}

QString CSendFile::StatusText() const
{
    return status_->text();
}

int CSendFile::Percent() const
{
    return progress_->value();
}

bool CSendFile::OkEnabled() const
{
    return ok_->isEnabled();
}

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
        if (!dialog.OpenConnection(device)) {
            ShowPjlMessage(L"Error writing to port");
            return 0;
        }
        dialog.SetFile(path, header, trailer, last);
        int result = dialog.DoModal();
        dialog.CloseConnection();
        return result;
    });
}
