// The USB device and its channels over the platform's USB device.
#include "usb/SUSBDeviceImpl.h"

#include "core/SLogger.h"
#include "core/SStopwatch.h"

#include "plat/text.h"

#include <algorithm>
#include <cstring>

namespace VeltorFramework::USBSDK {
namespace {

// The most one bulk call moves.
constexpr std::uint32_t kPiece = 4096;
// Request types the printing class carries.
constexpr std::uint8_t kVendorIn = 0xC1;
constexpr std::uint8_t kClassIn = 0xA1;

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_USB_SDK");
}

// The status's text for the log lines.
SWString textOf(plat::UsbStatus status)
{
    SWString out;
    out.assign(plat::fromUtf8(plat::usbStatusText(status)).c_str());
    return out;
}

} // namespace

// Ok 0, NotOpen and BadInput 2, Timeout 5, NoDevice 6, Failed and Busy 7.
SUSBRes usbResultOf(plat::UsbStatus status)
{
    switch (status) {
    case plat::UsbStatus::Ok:
        return USB_SUCCESS;
    case plat::UsbStatus::NotOpen:
    case plat::UsbStatus::BadInput:
        return USB_WRONG_STATE;
    case plat::UsbStatus::Timeout:
        return USB_TIMEOUT;
    case plat::UsbStatus::NoDevice:
        return USB_UNREACHABLE;
    case plat::UsbStatus::Failed:
    case plat::UsbStatus::Busy:
        return USB_IO_FAILURE;
    }
    return USB_FAILURE;
}

namespace Inner {

// Closes a device still open.
SUSBDeviceImpl::~SUSBDeviceImpl()
{
    if (device_)
        device_->close();
}

// Opens the device at the record's path.
SUSBRes SUSBDeviceImpl::open()
{
    if (device_ || !record_ || record_->devicePath.empty())
        return USB_WRONG_STATE;
    plat::UsbStatus status = plat::UsbStatus::Ok;
    device_ = plat::openUsbPrinterPort(portOfRecord(*record_), status);
    if (!device_) {
        log().print(L"[ERROR] SUSBDeviceImpl::open: cannot open device, error 0x%X: %ts",
                    static_cast<unsigned>(status), textOf(status).c_str());
        return usbResultOf(status);
    }
    return USB_SUCCESS;
}

// Closes the device once no channel uses it.
bool SUSBDeviceImpl::close()
{
    if (!device_ || controlOpen_ || bulkOpen_)
        return false;
    device_->close();
    device_.reset();
    return true;
}

// Takes the device's one control channel.
SUSBRes SUSBDeviceControlImpl::open()
{
    if (!device_ || !device_->isOpen() || handle_ || device_->controlOpen_)
        return USB_WRONG_STATE;
    device_->controlOpen_ = true;
    handle_ = device_->device_.get();
    return USB_SUCCESS;
}

// Gives the control channel back to the device.
void SUSBDeviceControlImpl::close()
{
    if (!handle_)
        return;
    device_->controlOpen_ = false;
    handle_ = nullptr;
}

// 0xC1 is the printing class's vendor request, 0xA1 its device-ID request (the text with its
// two-byte length, as the device sends it).
SUSBRes SUSBDeviceControlImpl::controlTransfer(std::uint8_t requestType, std::uint8_t request,
                                               std::uint16_t value, std::uint16_t, void* data,
                                               std::uint16_t length, std::uint32_t,
                                               std::uint16_t& transferred)
{
    transferred = 0;
    if (!handle_)
        return USB_WRONG_STATE;
    if (length == 0)
        return USB_SUCCESS;
    if (!data)
        return USB_WRONG_STATE;
    plat::UsbStatus status = plat::UsbStatus::Ok;
    if (requestType == kVendorIn) {
        std::size_t got = 0;
        status = handle_->vendorRequest(
            {request, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}, data, length,
            got);
        transferred = static_cast<std::uint16_t>(std::min<std::size_t>(got, length));
    } else if (requestType == kClassIn) {
        std::string id;
        status = handle_->deviceId(id);
        if (status == plat::UsbStatus::Ok) {
            const std::size_t total = std::min<std::size_t>(id.size() + 2, 0xFFFF);
            std::string reply;
            reply.push_back(static_cast<char>(total >> 8));
            reply.push_back(static_cast<char>(total));
            reply.append(id, 0, total - 2);
            transferred = static_cast<std::uint16_t>(std::min<std::size_t>(reply.size(), length));
            std::memcpy(data, reply.data(), transferred);
        }
    } else {
        // A request the printing class cannot carry is the caller's mistake, not the device's.
        log().print(L"[ERROR] SUSBDeviceControlImpl::controlTransfer: request type 0x%02X not supported",
                    static_cast<unsigned>(requestType));
        return USB_WRONG_STATE;
    }
    const SUSBRes r = usbResultOf(status);
    if (r != USB_SUCCESS && r != USB_TIMEOUT)
        log().print(L"[ERROR] SUSBDeviceControlImpl::controlTransfer: error 0x%X: %ts",
                    static_cast<unsigned>(status), textOf(status).c_str());
    return r;
}

// Takes the device's one bulk channel.
SUSBRes SUSBInterfaceImpl::open()
{
    if (!device_ || !device_->isOpen() || handle_ || device_->bulkOpen_)
        return USB_WRONG_STATE;
    device_->bulkOpen_ = true;
    handle_ = device_->device_.get();
    return USB_SUCCESS;
}

// Gives the bulk channel back to the device.
void SUSBInterfaceImpl::close()
{
    if (!handle_)
        return;
    device_->bulkOpen_ = false;
    handle_ = nullptr;
}

// One piece; the caller's loop decides what comes next.
SUSBRes SUSBInterfaceImpl::bulkRead(void* buffer, std::uint32_t size, std::uint32_t timeoutMs,
                                    std::uint32_t& received)
{
    received = 0;
    if (!handle_)
        return USB_WRONG_STATE;
    if (size == 0)
        return USB_SUCCESS;
    std::size_t got = 0;
    const plat::UsbStatus status = handle_->read(buffer, std::min(size, kPiece), got, timeoutMs);
    received = static_cast<std::uint32_t>(std::min<std::size_t>(got, std::min(size, kPiece)));
    const SUSBRes r = usbResultOf(status);
    if (r == USB_TIMEOUT)
        log().print(L"[ERROR] SUSBInterfaceImpl::bulkRead: timed out");
    else if (r != USB_SUCCESS)
        log().print(L"[ERROR] SUSBInterfaceImpl::bulkRead: error 0x%X: %ts", static_cast<unsigned>(status),
                    textOf(status).c_str());
    return r;
}

// Pieces of at most 4096 bytes while the budget lasts, each given the time that is left.
SUSBRes SUSBInterfaceImpl::bulkWrite(const void* data, std::uint32_t length, std::uint32_t timeoutMs,
                                     std::uint32_t& written)
{
    written = 0;
    if (!handle_)
        return USB_WRONG_STATE;
    if (length == 0)
        return USB_SUCCESS;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    SStopwatch watch;
    do {
        const std::uint32_t left = timeoutMs - std::min(watch.elapsed(), timeoutMs);
        std::size_t moved = 0;
        const plat::UsbStatus status = handle_->write(bytes + written, std::min(length - written, kPiece),
                                                      moved, std::max<std::uint32_t>(left, 1));
        written += static_cast<std::uint32_t>(std::min<std::size_t>(moved, length - written));
        SUSBRes r = usbResultOf(status);
        if (r == USB_SUCCESS && moved == 0)
            r = USB_TIMEOUT; // a device that takes nothing makes no progress in any time
        if (r == USB_TIMEOUT) {
            log().print(L"[ERROR] SUSBInterfaceImpl::bulkWrite: timed out");
            return r;
        }
        if (r != USB_SUCCESS) {
            log().print(L"[ERROR] SUSBInterfaceImpl::bulkWrite: error 0x%X: %ts",
                        static_cast<unsigned>(status), textOf(status).c_str());
            return r;
        }
        if (written == length)
            return USB_SUCCESS;
    } while (watch.elapsed() < timeoutMs);
    log().print(L"[ERROR] SUSBInterfaceImpl::bulkWrite: timed out");
    return USB_TIMEOUT;
}

} // namespace Inner
} // namespace VeltorFramework::USBSDK
