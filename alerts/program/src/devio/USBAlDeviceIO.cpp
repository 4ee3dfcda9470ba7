#include "alertcore/USBAlDeviceIO.h"

#include <filesystem>
#include <system_error>

#include "alertcore/DeviceIO_Helper.h"
#include "common/FileUtil.h"
#include "plat/text.h"

namespace Alert {

namespace {

// A record's hexadecimal id; false when it is none.
bool parseId(const std::wstring& text, std::uint16_t& id)
{
    std::wstring t = text;
    if (t.size() > 2 && t[0] == L'0' && (t[1] == L'x' || t[1] == L'X'))
        t = t.substr(2);
    if (t.empty() || t.size() > 4)
        return false;
    unsigned value = 0;
    for (wchar_t c : t) {
        int d = (c >= L'0' && c <= L'9')   ? c - L'0'
                : (c >= L'a' && c <= L'f') ? c - L'a' + 10
                : (c >= L'A' && c <= L'F') ? c - L'A' + 10
                                           : -1;
        if (d < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    id = static_cast<std::uint16_t>(value);
    return true;
}

} // namespace

// The device by the record's ids.
long USBAlDeviceIO::OpenDevice(const DEV_INFO& device, std::uint32_t timeoutMs)
{
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    if (!parseId(device.auxText1, vendor) || !parseId(device.auxText0, product))
        return kDeviceFailure;
    device_ = plat::makeUsbDevice();
    plat::UsbStatus st = device_ ? device_->open(vendor, product) : plat::UsbStatus::NoDevice;
    if (st != plat::UsbStatus::Ok) {
        device_.reset();
        return st == plat::UsbStatus::NoDevice ? kDeviceFailure : kNoDevice;
    }
    UseTimeout(timeoutMs);
    return 0;
}

// The read and write time-out of the open device.
void USBAlDeviceIO::UseTimeout(std::uint32_t timeoutMs)
{
    waitMs_ = timeoutMs;
    plat::UsbTimeouts t = device_->timeouts();
    t.readMs = timeoutMs;
    t.writeMs = timeoutMs;
    device_->setTimeouts(t);
}

// The library's open of the port.
long USBAlDeviceIO::OpenByPort(const std::wstring& port, std::uint32_t timeoutMs)
{
    device_.reset();
    if (port.empty())
        return kDeviceFailure;
    DEV_INFO record;
    record.portName = port;
    const long rc = DevIO::USBAlDeviceIO2::OpenDevice(record);
    if (rc == 0)
        UseTimeout(timeoutMs);
    return rc;
}

// The printer's port, then its device.
long USBAlDeviceIO::OpenByPrinterName(const std::wstring& printer, std::uint32_t timeoutMs)
{
    std::wstring port;
    if (printer.empty() || DeviceIO_Helper::GetPortNameByPrinterName(printer, port) != 0)
        return kDeviceFailure;
    return OpenByPort(port, timeoutMs);
}

// All 16 bytes.
long USBAlDeviceIO::Write(const unsigned char request[16])
{
    return DevIO::USBAlDeviceIO2::Write(request, 16);
}

// One read.
long USBAlDeviceIO::Read(unsigned char* buffer, std::size_t length, std::size_t& got)
{
    DWORD n = static_cast<DWORD>(length);
    const long rc = DevIO::USBAlDeviceIO2::Read(buffer, n);
    got = rc == 0 ? n : 0;
    return rc;
}

// The identification text as the device gives it.
long USBAlDeviceIO::GetDeviceID(std::wstring& id)
{
    if (!device_)
        return kNoDevice;
    std::string text;
    if (device_->deviceId(text) != plat::UsbStatus::Ok) {
        id.clear();
        return 0;
    }
    id = text.empty() ? L"*" : plat::fromUtf8(text);
    return 0;
}

// The library's status request.
long USBAlDeviceIO2::GetDevStatus(unsigned char status[8])
{
    return DevIO::USBAlDeviceIO2::GetDevStatus(status, 8);
}

// The library's chunked document into the file; nothing of a failed read stays.
long USBAlDeviceIO2::GetSMXML(const std::wstring& outputFile)
{
    BYTE* buffer = nullptr;
    DWORD length = 0;
    const long rc = DevIO::USBAlDeviceIO2::GetSMXML(buffer, length, 1, outputFile);
    delete[] buffer;
    if (rc == 0)
        return 0;
    if (rc != DevIO::kDevIOFailed) {
        std::error_code ec;
        std::filesystem::remove(plat::toUtf8(outputFile), ec);
    }
    return E_FAIL;
}

// The library's picture, then the check that it is one.
long USBAlDeviceIO2::GetPrinterImage2(const std::wstring& outputFile)
{
    std::wstring path = outputFile;
    if (DevIO::USBAlDeviceIO2::GetPrinterImage2(path) != 0)
        return E_FAIL;
    return FileUtil::LoadPicture(outputFile) == 0 ? 0 : E_FAIL;
}

// The library's job table.
long USBAlDeviceIO2::GetJobTable(std::vector<_tabJOB>& jobs)
{
    std::vector<_tabJOB> read;
    DWORD count = 0;
    if (DevIO::USBAlDeviceIO2::GetJobTable(read, count) != 0)
        return kDeviceFailure;
    jobs = std::move(read);
    return 0;
}

} // namespace Alert
