// The USB device port.
#include "usb/SUSBDevicePort.h"

#include "core/SLogger.h"
#include "core/hexDump.h"
#include "usb/SUSBDeviceFinder.h"

#include <new>

namespace VeltorFramework::Common::USB {
namespace {

using namespace USBSDK;

// The time-out a caller's 0 stands for.
constexpr std::uint32_t kDefaultTimeoutMs = 5000;

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_CMN_USB");
}

// A USB result after an open step.
DevicePortResult afterOpen(int r)
{
    switch (r) {
    case USB_SUCCESS:
        return SUCCESS;
    case USB_WRONG_STATE:
        return MISUSE;
    case USB_TIMEOUT:
        return TIMEOUT;
    case USB_UNREACHABLE:
    case USB_BUSY:
        return ACCESS_ERROR;
    case USB_IO_FAILURE:
    case USB_DATA_ERROR:
        return IO_ERROR;
    default:
        return UNKNOWN;
    }
}

// A USB result after a transfer: an unreachable device or a data error drops the port.
DevicePortResult afterTransfer(int r)
{
    switch (r) {
    case USB_UNREACHABLE:
    case USB_DATA_ERROR:
        return CORRUPTED;
    default:
        return afterOpen(r);
    }
}

// The caller's time-out, 5000 ms for 0.
std::uint32_t orDefault(std::uint32_t timeoutMs)
{
    return timeoutMs ? timeoutMs : kDefaultTimeoutMs;
}

} // namespace

// The mode's name for the log lines.
const wchar_t* portModeName(std::uint32_t mode)
{
    switch (mode) {
    case OnlyPipes:
        return L"OnlyPipes";
    case OnlyEPZ:
        return L"OnlyEPZ";
    case PipesAndEPZ:
        return L"PipesAndEPZ";
    default:
        return L"UNKNOWN!";
    }
}

SUSBDevicePort::SUSBDevicePort(const SUSBDeviceInfo& info, std::uint32_t portMode,
                               const SUSBDeviceInfo::FoundDevice& foundDevice)
    : info_(info), portMode_(portMode), foundDevice_(foundDevice)
{
    log().print(L"SUSBDevicePort::SUSBDevicePort - initialized port (%ts)", portModeName(portMode_));
}

// Closes the port.
SUSBDevicePort::~SUSBDevicePort()
{
    close();
}

// Closes the port and has the description copy destroy it.
bool SUSBDevicePort::release()
{
    bool closed = close();
    info_.destroyPort(this);
    return closed;
}

// The bulk channel, the control channel, then the device.
void SUSBDevicePort::destroyChannels()
{
    bulk_.reset();
    control_.reset();
    device_.reset();
}

// The found record, or a search by the description's identity; then the device and the channels
// the mode asks for.
DevicePortResult SUSBDevicePort::open()
{
    Logger::SLogModule& l = log();
    if (isOpen()) {
        l.print(L"SUCCESS: SUSBDevicePort::open (already open)");
        return SUCCESS;
    }
    if (!foundDevice_ || !foundDevice_->valid) {
        l.print(L"SUSBDevicePort::open (searching for device)");
        SUSBDeviceRecordList found;
        int r = SUSBDeviceFinder::findMatching(info_.getVendorId(), info_.getProductId(),
                                               info_.getSerialNumber(), info_.getModelName(),
                                               info_.getVendorName(), info_.getDevicePath(), found);
        if (r != 0) {
            l.print(L"ERROR: SUSBDevicePort::open (cannot enumerate devices)");
            return afterOpen(r);
        }
        if (found.empty()) {
            l.print(L"ERROR: SUSBDevicePort::open (no device found)");
            return ACCESS_ERROR;
        }
        if (found.size() > 1) {
            l.print(L"ERROR: SUSBDevicePort::open (too many devices found)");
            return ACCESS_ERROR;
        }
        openRecord_ = found.front();
    } else {
        openRecord_ = foundDevice_;
    }
    if (!openRecord_ || openRecord_->devicePath.empty()) {
        l.print(L"ERROR: SUSBDevicePort::open (device not operable)");
        return ACCESS_ERROR;
    }
    auto* device = new (std::nothrow) USBSDK::Inner::SUSBDeviceImpl(openRecord_);
    if (device)
        device_.reset(device);
    if (device_) {
        control_.reset(new (std::nothrow) USBSDK::Inner::SUSBDeviceControlImpl(device_));
        bulk_.reset(new (std::nothrow) USBSDK::Inner::SUSBInterfaceImpl(device_));
    }
    if (!device_ || !control_ || !bulk_) {
        l.print(L"ERROR: SUSBDevicePort::open (can't allocate memory)");
        destroyChannels();
        return UNKNOWN;
    }
    if (int r = device_->open(); r != USB_SUCCESS) {
        l.print(L"ERROR: SUSBDevicePort::open (didn't open device)");
        destroyChannels();
        return afterOpen(r);
    }
    int r = USB_SUCCESS;
    switch (portMode_) {
    case OnlyPipes:
        if ((r = bulk_->open()) != USB_SUCCESS)
            l.print(L"ERROR: SUSBDevicePort::open (didn't open pipes port)");
        break;
    case OnlyEPZ:
        if ((r = control_->open()) != USB_SUCCESS)
            l.print(L"ERROR: SUSBDevicePort::open (didn't open EP0 port)");
        break;
    case PipesAndEPZ:
        if ((r = control_->open()) != USB_SUCCESS)
            l.print(L"ERROR: SUSBDevicePort::open (didn't open EP0 port)");
        else if ((r = bulk_->open()) != USB_SUCCESS)
            l.print(L"ERROR: SUSBDevicePort::open (didn't open pipes port)");
        break;
    default:
        destroyChannels();
        return UNKNOWN;
    }
    if (r != USB_SUCCESS) {
        destroyChannels();
        return afterOpen(r);
    }
    l.print(L"SUCCESS: SUSBDevicePort::open");
    return SUCCESS;
}

DevicePortResult SUSBDevicePort::write(const void* data, std::uint32_t length, std::uint32_t& written,
                                       std::uint32_t timeoutMs)
{
    written = 0;
    Logger::SLogModule& l = log();
    if (l.active())
        l.print(L"SUSBDevicePort::write buffer: %ts...", hexDump(data, length, 200).c_str());
    if (!isOpen())
        return MISUSE;
    if (!bulk_->isOpen())
        return NOT_SUPPORTED;
    const int r = bulk_->bulkWrite(data, length, orDefault(timeoutMs), written);
    l.print(r == USB_SUCCESS ? L"SUCCESS: SUSBDevicePort::write" : L"ERROR: SUSBDevicePort::write");
    return afterTransfer(r);
}

DevicePortResult SUSBDevicePort::read(void* buffer, std::uint32_t size, std::uint32_t& received,
                                      std::uint32_t timeoutMs)
{
    received = 0;
    Logger::SLogModule& l = log();
    if (!isOpen())
        return MISUSE;
    if (!bulk_->isOpen())
        return NOT_SUPPORTED;
    const int r = bulk_->bulkRead(buffer, size, orDefault(timeoutMs), received);
    if (r != USB_SUCCESS) {
        l.print(L"ERROR: SUSBDevicePort::read %d", static_cast<int>(size));
        return afterTransfer(r);
    }
    if (l.active())
        l.print(L"SUSBDevicePort::read buffer: %ts...", hexDump(buffer, received, 200).c_str());
    return SUCCESS;
}

DevicePortResult SUSBDevicePort::requestOnEndpointZero(std::uint8_t requestType, std::uint8_t request,
                                                       std::uint16_t value, std::uint16_t index, void* data,
                                                       std::uint16_t length, std::uint32_t& transferred,
                                                       std::uint32_t timeoutMs)
{
    transferred = 0;
    Logger::SLogModule& l = log();
    l.print(L"SUSBDevicePort::requestOnEndpointZero send <%02x %02x %04x %04x> ...",
            static_cast<unsigned>(requestType), static_cast<unsigned>(request), static_cast<unsigned>(value),
            static_cast<unsigned>(index));
    if (!isOpen())
        return MISUSE;
    if (!control_->isOpen())
        return NOT_SUPPORTED;
    std::uint16_t moved = 0;
    const int r = control_->controlTransfer(requestType, request, value, index, data, length,
                                            orDefault(timeoutMs), moved);
    transferred = moved;
    if (r != USB_SUCCESS) {
        l.print(L"ERROR: SUSBDevicePort::requestOnEndpointZero");
        return afterTransfer(r);
    }
    if (l.active())
        l.print(L"SUSBDevicePort::requestOnEndpointZero recieved: %ts...", hexDump(data, moved, 200).c_str());
    l.print(L"SUCCESS: SUSBDevicePort::requestOnEndpointZero");
    return SUCCESS;
}

// Drops the channels and the device; closing a closed port succeeds.
bool SUSBDevicePort::close()
{
    if (!isOpen()) {
        log().print(L"SUCCESS: SUSBDevicePort::close (already close)");
        return true;
    }
    destroyChannels();
    return true;
}

// A USB port has no IP address.
bool SUSBDevicePort::getLocalIpAddress(std::uint8_t (&)[16])
{
    log().print(L"NOT SUPPORTED: SUSBDevicePort::getLocalIpAddress");
    return false;
}

bool SUSBDevicePort::getLocalIpAddress(std::uint8_t (&)[4])
{
    log().print(L"NOT SUPPORTED: SUSBDevicePort::getLocalIpAddress");
    return false;
}

bool SUSBDevicePort::getLocalIpAddress(SWString&)
{
    log().print(L"NOT SUPPORTED: SUSBDevicePort::getLocalIpAddress");
    return false;
}

} // namespace VeltorFramework::Common::USB
