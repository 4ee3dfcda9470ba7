#include "DeviceIO/USBAlDeviceIO.h"

#include <cstring>

#include "DevIOTrace.h"
#include "deviceio/UsbDeviceReplies.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "plat/usb_ports.h"

namespace Alert::DevIO {

namespace {

// The extended identity's reply bytes and the firmware reply's.
constexpr DWORD kExtIdReply = 255;
constexpr DWORD kFirmwareReply = 64;

} // namespace

// No device yet.
USBAlDeviceIO::USBAlDeviceIO() = default;

// Closes the device.
USBAlDeviceIO::~USBAlDeviceIO()
{
    if (device_)
        device_->close();
}

// The wait and the name; no device.
USBAlDeviceIO::USBAlDeviceIO(const USBAlDeviceIO& other)
    : waitMs_(other.waitMs_), printerName_(other.printerName_)
{
}

// The wait and the name; this object's device is closed.
USBAlDeviceIO& USBAlDeviceIO::operator=(const USBAlDeviceIO& other)
{
    if (this != &other) {
        if (device_)
            device_->close();
        device_.reset();
        waitMs_ = other.waitMs_;
        printerName_ = other.printerName_;
    }
    return *this;
}

// The attached printer of the port, opened.
long USBAlDeviceIO::OpenPort(const std::wstring& port)
{
    SP_DEVICE_INTERFACE_DETAIL_DATA_W detail;
    if (helper_.GetDeviceInterfaceInfo(port, detail) != 0)
        return kDevIOFailed;
    std::unique_ptr<plat::UsbDevice> device = plat::openUsbPrinterPort(detail.port);
    if (!device)
        return kDevIOInvalidHandle;
    if (device_)
        device_->close();
    device_ = std::move(device);
    return 0;
}

// The record's port.
long USBAlDeviceIO::OpenDevice(DEV_INFO& info)
{
    qvrdevio::Trace trace(L"USBAlDeviceIO::OpenDevice");
    printerName_ = info.printerName;
    return OpenPort(info.portName);
}

// The spooler printer's port.
long USBAlDeviceIO::OpenDevice(std::wstring printerName)
{
    qvrdevio::Trace trace(L"USBAlDeviceIO::OpenDevice");
    printerName_ = printerName;
    std::wstring port;
    if (helper_.GetPortNameByPrinterName(printerName, port) != 0)
        return kDevIOFailed;
    return OpenPort(port);
}

// Closes and forgets the device.
long USBAlDeviceIO::CloseDevice()
{
    qvrdevio::Trace trace(L"USBAlDeviceIO::CloseDevice");
    if (!device_)
        return kDevIOInvalidHandle;
    device_->close();
    device_.reset();
    return 0;
}

// One vendor request of the printer class.
bool USBAlDeviceIO::Vendor(BYTE code, BYTE high, BYTE low, BYTE* reply, DWORD length, DWORD& got)
{
    got = 0;
    if (!device_)
        return false;
    std::size_t n = 0;
    if (device_->vendorRequest({code, high, low}, reply, length, n) != plat::UsbStatus::Ok)
        return false;
    got = static_cast<DWORD>(n);
    return true;
}

// The caller's 3 request bytes.
long USBAlDeviceIO::GetCommand(const BYTE* in, DWORD inLength, BYTE* out, DWORD outLength, DWORD& returned)
{
    qvrdevio::Trace trace(L"USBAlDeviceIO::GetCommand");
    if (!device_)
        return kDevIOInvalidHandle;
    if (in == nullptr || inLength < 3)
        return kDevIOWriteFault;
    return Vendor(in[0], in[1], in[2], out, outLength, returned) ? 0 : kDevIOWriteFault;
}

// One transfer within the wait; a time-out is followed by the pause.
long USBAlDeviceIO::Write(const BYTE* data, DWORD length)
{
    qvrdevio::Trace trace(L"USBAlDeviceIO::Write");
    if (!device_)
        return kDevIOInvalidHandle;
    std::size_t written = 0;
    const plat::UsbStatus st = device_->write(data, length, written, waitMs_);
    if (st == plat::UsbStatus::Timeout)
        plat::sleepMs(kTimeoutPauseMs);
    return st == plat::UsbStatus::Ok && written == length ? 0 : E_FAIL;
}

// One transfer within the wait; a time-out is followed by the pause.
long USBAlDeviceIO::Read(BYTE* data, DWORD& length)
{
    qvrdevio::Trace trace(L"USBAlDeviceIO::Read");
    if (!device_)
        return kDevIOInvalidHandle;
    std::size_t got = 0;
    const plat::UsbStatus st = device_->read(data, length, got, waitMs_);
    if (st == plat::UsbStatus::Timeout)
        plat::sleepMs(kTimeoutPauseMs);
    if (st != plat::UsbStatus::Ok)
        return E_FAIL;
    length = static_cast<DWORD>(got);
    return 0;
}

// The text the device gives, its length prefix rebuilt: "*" for a zero high byte, the text cut at
// a zero low byte as the ID's 8-bit string is.
bool USBAlDeviceIO::DeviceIdBytes(std::string& bytes)
{
    std::string text;
    if (!device_ || device_->deviceId(text) != plat::UsbStatus::Ok)
        return false;
    const std::size_t length = text.size() + 2;
    const char high = static_cast<char>(length >> 8 & 0xFF);
    const char low = static_cast<char>(length & 0xFF);
    bytes.assign(1, high == 0 ? '*' : high);
    if (low != 0)
        bytes += low + text;
    return true;
}

// The prefix's two bytes as they are, the text from the ANSI code page.
long USBAlDeviceIO::GetDeviceID(std::wstring& id)
{
    qvrdevio::Trace trace(L"USBAlDeviceIO::GetDeviceID");
    if (!device_)
        return kDevIOInvalidHandle;
    std::string bytes;
    if (!DeviceIdBytes(bytes)) {
        id.clear();
        return 0;
    }
    id.clear();
    for (std::size_t i = 0; i < bytes.size() && i < 2; ++i)
        id.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i])));
    if (bytes.size() > 2)
        id += plat::fromCodePage(std::string_view(bytes).substr(2));
    return 0;
}

// Vendor command E0 01 00 of a device whose ID names it.
long USBAlDeviceIO::GetDeviceExtID(std::wstring& extId)
{
    qvrdevio::Trace trace(L"USBAlDeviceIO::GetDeviceExtID");
    if (!device_)
        return kDevIOInvalidHandle;
    std::string bytes;
    if (!DeviceIdBytes(bytes) || bytes.find("EXT") == std::string::npos)
        return 0;
    BYTE reply[kExtIdReply] = {};
    DWORD got = 0;
    if (Vendor(0xE0, 0x01, 0x00, reply, kExtIdReply, got)) {
        const std::string_view text(reinterpret_cast<const char*>(reply), kExtIdReply);
        extId = plat::fromCodePage(text.substr(0, text.find('\0')));
    }
    return 0;
}

// Vendor command 56 00 00 ('V').
long USBAlDeviceIO::GetDeviceFWVersion(std::wstring& version)
{
    qvrdevio::Trace trace(L"USBAlDeviceIO::GetDeviceFWVersion");
    BYTE reply[kFirmwareReply] = {};
    DWORD got = 0;
    if (!Vendor(0x56, 0x00, 0x00, reply, kFirmwareReply, got))
        return kDevIOFailed;
    std::string part;
    if (QVR::DeviceIO::FirmwareVersionOfReply(
            std::string_view(reinterpret_cast<const char*>(reply), kFirmwareReply), part))
        version = plat::fromCodePage(part);
    return 0;
}

} // namespace Alert::DevIO
