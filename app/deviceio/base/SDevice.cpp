#include "deviceio/SDevice.h"

#include "deviceio/SDMDeviceInfo.h"

#include "plat/clock.h"

#include <algorithm>
#include <type_traits>

namespace VeltorFramework::Common {
namespace {

// Stores one time-out setting and marks the settings changed; the open device gets them later.
template <class T> int storeSetting(T& field, std::type_identity_t<T> value, bool& changed)
{
    field = value;
    changed = true;
    return SDevice::kOk;
}

} // namespace

// An object with no device open and the backend's default time-outs.
SDevice::SDevice() = default;

// Closes the device when it is open.
SDevice::~SDevice()
{
    close();
}

// Maps a backend status to a result code.
int SDevice::resultOf(plat::UsbStatus status)
{
    switch (status) {
    case plat::UsbStatus::Ok:
        return kOk;
    case plat::UsbStatus::NoDevice:
        return kNoDevice;
    case plat::UsbStatus::NotOpen:
        return kNotOpen;
    case plat::UsbStatus::Timeout:
        return kTimeout;
    case plat::UsbStatus::BadInput:
        return kBadInput;
    case plat::UsbStatus::Busy:
        return kBusy;
    case plat::UsbStatus::Failed:
        break;
    }
    return kFailed;
}

// Opens the USB device that a device-manager description names, with the time-outs set so far.
int SDevice::open(const ISDeviceInfo& info)
{
    const auto* usbInfo = dynamic_cast<const DM::SDMDeviceInfo*>(&info);
    if (!usbInfo)
        return kUnsupported;
    if (isOpened())
        return kOk;
    auto usb = plat::makeUsbDevice();
    if (!usb)
        return kNoDevice;
    usb->setTimeouts(timeouts_);
    timeoutsChanged_ = false;
    int r = resultOf(usb->open(usbInfo->getVendorId(), usbInfo->getProductId()));
    if (r != kOk)
        return r;
    usb_ = std::move(usb);
    return kOk;
}

// Closes the device; closing a device that is not open succeeds.
bool SDevice::close()
{
    if (usb_) {
        usb_->close();
        usb_.reset();
    }
    return true;
}

// Whether a device is open.
bool SDevice::isOpened() const
{
    return usb_ && usb_->isOpen();
}

// Writes the whole buffer in as many transfers as it takes; a failed transfer is retried as set.
int SDevice::write(const void* buffer, std::uint32_t length, std::uint32_t& count, bool wait)
{
    count = 0;
    if (length && !buffer)
        return kBadInput;
    if (!isOpened())
        return kNotOpen;
    applyTimeouts();
    const auto* p = static_cast<const unsigned char*>(buffer);
    std::int32_t retriesLeft = std::max(timeouts_.retries, 0);
    const std::uint64_t start = plat::tickMs();
    while (count < length) {
        std::size_t moved = 0;
        plat::UsbStatus st = usb_->write(p + count, length - count, moved, 0);
        count += static_cast<std::uint32_t>(std::min<std::size_t>(moved, length - count));
        if (st == plat::UsbStatus::Failed && retriesLeft-- > 0)
            continue;
        if (st != plat::UsbStatus::Ok)
            return resultOf(st);
        if (moved == 0)
            return kTimeout;
        if (timeouts_.wholeMs && plat::tickMs() - start > timeouts_.wholeMs && count < length)
            return kTimeout;
    }
    return kOk;
}

// One transfer of at most `length` bytes.
int SDevice::readOnce(void* buffer, std::uint32_t length, std::uint32_t& count, bool wait)
{
    count = 0;
    if (length && !buffer)
        return kBadInput;
    if (!isOpened())
        return kNotOpen;
    if (length == 0)
        return kOk;
    applyTimeouts();
    std::size_t got = 0;
    plat::UsbStatus st = usb_->read(buffer, length, got, 0);
    count = static_cast<std::uint32_t>(std::min<std::size_t>(got, length));
    if (st == plat::UsbStatus::Timeout && count)
        return kOk;
    return resultOf(st);
}

// Reads until the whole length came, a transfer times out or the whole-transfer time-out passed.
// What came before a time-out counts as read; a time-out with nothing read is reported.
int SDevice::read(void* buffer, std::uint32_t length, std::uint32_t& count, bool wait)
{
    count = 0;
    if (length && !buffer)
        return kBadInput;
    if (!isOpened())
        return kNotOpen;
    auto* p = static_cast<unsigned char*>(buffer);
    std::int32_t retriesLeft = std::max(timeouts_.retries, 0);
    const std::uint64_t start = plat::tickMs();
    while (count < length) {
        std::uint32_t got = 0;
        int r = readOnce(p + count, length - count, got, wait);
        count += got;
        if (r == kFailed && retriesLeft-- > 0)
            continue;
        if (r != kOk)
            return count && r == kTimeout ? kOk : r;
        if (got == 0)
            break;
        if (timeouts_.wholeMs && plat::tickMs() - start > timeouts_.wholeMs)
            break;
    }
    return kOk;
}

// Hands changed time-outs to the open device.
void SDevice::applyTimeouts()
{
    if (usb_ && timeoutsChanged_)
        usb_->setTimeouts(timeouts_);
    timeoutsChanged_ = false;
}

// Sets the time-out of a whole transfer.
int SDevice::setWholeTimeout(std::uint32_t ms)
{
    return storeSetting(timeouts_.wholeMs, ms, timeoutsChanged_);
}

// Sets the time-out of one write.
int SDevice::setWriteCommandTimeout(std::uint32_t ms)
{
    return storeSetting(timeouts_.writeMs, ms, timeoutsChanged_);
}

// Sets the time-out of one read.
int SDevice::setReadCommandTimeout(std::uint32_t ms)
{
    return storeSetting(timeouts_.readMs, ms, timeoutsChanged_);
}

// Sets the time between a write and the read that follows it.
int SDevice::setBetweenWriteAndReadTimeout(std::uint32_t ms)
{
    return storeSetting(timeouts_.betweenWriteAndReadMs, ms, timeoutsChanged_);
}

// Sets how often a failed transfer is tried again.
int SDevice::setErrorRetryCount(std::int32_t count)
{
    return storeSetting(timeouts_.retries, count, timeoutsChanged_);
}

} // namespace VeltorFramework::Common
