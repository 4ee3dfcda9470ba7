#include "QVRUsbDevice.h"

#include <plat/clock.h>
#include <plat/text.h>

#include <vector>

namespace QVR::DeviceIO {
inline namespace ConfigServer {

namespace {

constexpr std::uint32_t kIoctlDeviceIdSize = 0x160010;
constexpr std::uint32_t kDeviceIdCodes[] = {0x16000C, 0x220034, 0x232420};
// Arguments the device manager takes: the platform kind, the USB mode and the port.
constexpr DWORD kPlatformKind = 2;
constexpr DWORD kModeUsb = 4;
constexpr DWORD kPort = 128;
constexpr std::uint32_t kRetryPauseMs = 500;

std::uint32_t bigEndian32(const std::uint8_t* b)
{
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

} // namespace

QVRUSBDevInfo::QVRUSBDevInfo() = default;

QVRUSBDevInfo::QVRUSBDevInfo(const QVRUSBDevInfo& other) : SDMDeviceInfo(other) {}

QVRUSBDevInfo::QVRUSBDevInfo(std::uint16_t vendorId, std::uint16_t productId, const std::wstring& modelName)
    : SDMDeviceInfo(vendorId, productId, std::wstring(), 0xFFFFFFFFu, modelName, 32)
{
    deviceId_.clear();
    auto* port = static_cast<QVRDMDevPort*>(CreatePort());
    if (port->open(false) != VeltorFramework::Common::kPortOk) {
        busy_ = true;
        port->releasePort();
        return;
    }
    std::uint32_t size = 0;
    std::uint32_t returned = 0;
    if (!port->DeviceIOControl(kIoctlDeviceIdSize, nullptr, 0, &size, sizeof size, returned) ||
        returned != sizeof size || size == 0 || size > kMaxDeviceId)
        size = kDefaultDeviceIdSize;
    std::vector<char> buffer(size + 1, 0);
    for (std::uint32_t code : kDeviceIdCodes) {
        std::uint32_t n = 0;
        if (!port->DeviceIOControl(code, nullptr, 0, buffer.data(), size, n) || n == 0)
            continue;
        if (n > size)
            n = size;
        buffer[n] = 0;
        if (buffer[0] == 0)
            buffer[0] = '*';
        // The text up to the first zero byte after the first.
        deviceId_ = plat::fromCodePage(std::string(buffer.data()));
        break;
    }
    port->releasePort();
}

VeltorFramework::Common::ISDevicePort* QVRUSBDevInfo::CreatePort()
{
    return new QVRDMDevPort(*this);
}

void QVRUSBDevInfo::DestroyPort(VeltorFramework::Common::ISDevicePort* port)
{
    delete port;
}

// Loads the device manager from the suite's folders, never the loader's search path.
QVRDMDevPort::QVRDMDevPort(const QVRUSBDevInfo& info) : info_(info)
{
    dm_.load();
}

QVRDMDevPort::~QVRDMDevPort()
{
    for (int i = 1; !close() && i < kCloseTries; ++i)
        plat::sleepMs(kRetryPauseMs);
    dm_.unload();
}

bool QVRDMDevPort::releasePort()
{
    for (int i = 1; !close() && i < kCloseTries; ++i)
        plat::sleepMs(kRetryPauseMs);
    delete this;
    return true;
}

int QVRDMDevPort::open(bool acquirePort)
{
    if (isOpened())
        return VeltorFramework::Common::kPortOk;
    if (!dm_.loaded()) {
        acquired_ = opened_ = false;
        return VeltorFramework::Common::kPortNotOpen;
    }
    if (acquirePort && !acquired_ && dm_.PortAcquire(kPort))
        acquired_ = true;
    if ((!acquirePort || acquired_) && !opened_) {
        const std::string model = plat::toCodePage(info_.getModelName());
        if (dm_.DeviceOpen(kPlatformKind, kModeUsb, info_.getVendorId(), info_.getProductId(), model.c_str()))
            opened_ = true;
    }
    if ((acquirePort && !acquired_) || !opened_)
        return VeltorFramework::Common::kPortNotOpen;
    return VeltorFramework::Common::kPortOk;
}

void QVRDMDevPort::useTimeout(std::uint32_t timeoutMs)
{
    if (timeoutMs != timeoutMs_) {
        dm_.SetDeviceTimeout(timeoutMs);
        timeoutMs_ = timeoutMs;
    }
}

int QVRDMDevPort::write(const void* buffer, std::uint32_t length, std::uint32_t& count,
                        std::uint32_t timeoutMs)
{
    if (!isOpened())
        return VeltorFramework::Common::kPortNotOpen;
    count = 0;
    useTimeout(timeoutMs);
    DWORD moved = 0;
    const BOOL ok = dm_.DeviceWrite(buffer, length, &moved);
    count = moved;
    return ok ? VeltorFramework::Common::kPortOk : VeltorFramework::Common::kPortTransferFailure;
}

int QVRDMDevPort::read(void* buffer, std::uint32_t length, std::uint32_t& count, std::uint32_t timeoutMs)
{
    if (!isOpened())
        return VeltorFramework::Common::kPortNotOpen;
    count = 0;
    useTimeout(timeoutMs);
    DWORD moved = 0;
    const BOOL ok = dm_.DeviceRead(buffer, length, &moved);
    count = moved;
    return ok ? VeltorFramework::Common::kPortOk : VeltorFramework::Common::kPortTransferFailure;
}

bool QVRDMDevPort::close()
{
    if (!dm_.loaded()) {
        acquired_ = opened_ = false;
        return true;
    }
    if (opened_ && dm_.DeviceClose(kModeUsb))
        opened_ = false;
    if (acquired_ && dm_.PortRelease(kPort))
        acquired_ = false;
    if (acquired_)
        return false;
    return !opened_;
}

bool QVRDMDevPort::DeviceIOControl(std::uint32_t code, const void* input, std::uint32_t inputLength,
                                   void* output, std::uint32_t outputLength, std::uint32_t& returned)
{
    returned = 0;
    if (!dm_.loaded())
        return false;
    DWORD n = 0;
    const BOOL ok = dm_.GetDeviceIoControl(code, input, inputLength, output, outputLength, &n);
    returned = n;
    return ok != 0;
}

QVRDevice::~QVRDevice()
{
    if (open_)
        Close();
}

bool QVRDevice::Initialize(const QVRUSBDevInfo& info)
{
    if (info.IsBusy()) {
        usable_ = false;
        return false;
    }
    info_ = info;
    usable_ = true;
    return true;
}

bool QVRDevice::Open()
{
    if (!usable_)
        return false;
    if (!open_ && device_.open(info_) == VeltorFramework::Common::SDevice::kOk)
        open_ = true;
    return open_;
}

bool QVRDevice::Close()
{
    if (!usable_)
        return false;
    open_ = false;
    for (int i = 1; !device_.close() && i < kCloseTries; ++i)
        plat::sleepMs(kRetryPauseMs);
    return true;
}

bool QVRDevice::RegisterUserForScan2PC(const std::wstring& document, std::wstring& reply)
{
    const std::string body = plat::toUtf8(document);
    // The length field has 16 bits: a longer document is not sent at all.
    if (body.size() > kMaxRequestBytes || !Open())
        return false;
    device_.setWholeTimeout(12000);
    device_.setWriteCommandTimeout(5000);
    device_.setReadCommandTimeout(5000);
    device_.setErrorRetryCount(0);
    device_.setBetweenWriteAndReadTimeout(2000);
    std::string request = {'\x1B',
                           '\x9A',
                           '\x03',
                           '\x01',
                           '\0',
                           '\0',
                           static_cast<char>(body.size() >> 8),
                           static_cast<char>(body.size() & 0xFF)};
    request += body;
    bool ok = false;
    std::uint32_t count = 0;
    std::uint8_t header[8] = {};
    if (device_.write(request.data(), static_cast<std::uint32_t>(request.size()), count, true) ==
            VeltorFramework::Common::SDevice::kOk &&
        count == request.size() &&
        device_.read(header, sizeof header, count, true) == VeltorFramework::Common::SDevice::kOk &&
        count == sizeof header && header[0] == 0x1B && header[1] == 0x9A) {
        const std::uint32_t n = bigEndian32(header + 4);
        if (n <= kMaxReplyBytes) {
            std::vector<char> answer(std::size_t(n) + 1, 0);
            if (n == 0 ||
                (device_.read(answer.data(), n, count, true) == VeltorFramework::Common::SDevice::kOk &&
                 count == n)) {
                reply = plat::fromUtf8(std::string(answer.data()));
                ok = true;
            }
        }
    }
    Close();
    return ok;
}

} // namespace ConfigServer
} // namespace QVR::DeviceIO
