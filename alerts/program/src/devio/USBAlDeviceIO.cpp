#include "alertcore/USBAlDeviceIO.h"

#include <fstream>
#include <vector>

#include "alertcore/DeviceIO_Helper.h"
#include "common/FileUtil.h"
#include "plat/text.h"
#include "plat/usb_ports.h"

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

// Big-endian 32 bits at the offset.
std::uint32_t bigEndian(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Writes the bytes as the whole file; false when it cannot.
bool writeFile(const std::wstring& file, const std::string& bytes)
{
    std::ofstream out(plat::toUtf8(file), std::ios::binary | std::ios::trunc);
    return out && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush();
}

} // namespace

// The device by the record's ids.
long USBAlDeviceIO::OpenDevice(const DEV_INFO& device, std::uint32_t timeoutMs)
{
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    if (!parseId(device.auxText1, vendor) || !parseId(device.auxText0, product))
        return kDeviceFailure;
    usb_ = plat::makeUsbDevice();
    plat::UsbStatus st = usb_ ? usb_->open(vendor, product) : plat::UsbStatus::NoDevice;
    if (st != plat::UsbStatus::Ok) {
        usb_.reset();
        return st == plat::UsbStatus::NoDevice ? kDeviceFailure : kNoDevice;
    }
    UseTimeout(timeoutMs);
    return 0;
}

// The read and write time-out of the open device.
void USBAlDeviceIO::UseTimeout(std::uint32_t timeoutMs)
{
    timeoutMs_ = timeoutMs;
    plat::UsbTimeouts t = usb_->timeouts();
    t.readMs = timeoutMs;
    t.writeMs = timeoutMs;
    usb_->setTimeouts(t);
}

// The attached device listed under the port.
long USBAlDeviceIO::OpenByPort(const std::wstring& port, std::uint32_t timeoutMs)
{
    usb_.reset();
    if (port.empty())
        return kDeviceFailure;
    for (const plat::UsbPrinterPort& p : plat::listUsbPrinterPorts()) {
        if (p.portName != port)
            continue;
        usb_ = plat::openUsbPrinterPort(p);
        if (!usb_)
            return kNoDevice;
        UseTimeout(timeoutMs);
        return 0;
    }
    return kDeviceFailure;
}

// The printer's port, then its device.
long USBAlDeviceIO::OpenByPrinterName(const std::wstring& printer, std::uint32_t timeoutMs)
{
    std::wstring port;
    if (printer.empty() || DeviceIO_Helper::GetPortNameByPrinterName(printer, port) != 0)
        return kDeviceFailure;
    return OpenByPort(port, timeoutMs);
}

// All 16 bytes within the time-out.
long USBAlDeviceIO::Write(const unsigned char request[16])
{
    if (!usb_)
        return kNoDevice;
    std::size_t written = 0;
    return usb_->write(request, 16, written, timeoutMs_) == plat::UsbStatus::Ok && written == 16 ? 0 : E_FAIL;
}

// One read within the time-out.
long USBAlDeviceIO::Read(unsigned char* buffer, std::size_t length, std::size_t& got)
{
    got = 0;
    if (!usb_)
        return kNoDevice;
    return usb_->read(buffer, length, got, timeoutMs_) == plat::UsbStatus::Ok ? 0 : E_FAIL;
}

// One vendor request.
bool USBAlDeviceIO::Vendor(std::uint8_t code, std::uint8_t high, std::uint8_t low, std::size_t length,
                           std::string& reply)
{
    if (!usb_)
        return false;
    reply.assign(length, '\0');
    std::size_t got = 0;
    if (usb_->vendorRequest({code, high, low}, reply.data(), length, got) != plat::UsbStatus::Ok)
        return false;
    reply.resize(got);
    return true;
}

// The identification text of the device.
long USBAlDeviceIO::GetDeviceID(std::wstring& id)
{
    if (!usb_)
        return kNoDevice;
    std::string text;
    if (usb_->deviceId(text) != plat::UsbStatus::Ok) {
        id.clear();
        return 0;
    }
    id = text.empty() ? L"*" : plat::fromUtf8(text);
    return 0;
}

// Asked only of a device whose ID announces it.
long USBAlDeviceIO::GetDeviceExtID(std::wstring& id)
{
    std::wstring deviceId;
    if (long hr = GetDeviceID(deviceId); hr != 0)
        return hr;
    std::string reply;
    if (deviceId.find(L"EXT") != std::wstring::npos && Vendor(0xE0, 0x01, 0x00, 255, reply))
        id = plat::fromUtf8(reply.substr(0, reply.find('\0')));
    return 0;
}

// Vendor request 02 00 00.
long USBAlDeviceIO2::GetDevStatus(unsigned char status[8])
{
    std::string reply;
    if (!Vendor(0x02, 0, 0, 8, reply) || reply.size() < 8)
        return kDeviceFailure;
    for (int i = 0; i < 8; ++i)
        status[i] = static_cast<unsigned char>(reply[static_cast<std::size_t>(i)]);
    return 0;
}

// Vendor request 05 00 00: 5-byte entries.
long USBAlDeviceIO2::GetJobTable(std::vector<_tabJOB>& jobs)
{
    std::string reply;
    if (!Vendor(0x05, 0, 0, JobTable::kUsbEntries * JobTable::kUsbEntry, reply))
        return kDeviceFailure;
    jobs = JobTable::ReadUsb(reply);
    return 0;
}

// The table read and looked at for active jobs.
int USBAlDeviceIO2::isPrinterJobTableEmpty()
{
    std::vector<_tabJOB> jobs;
    return GetJobTable(jobs) == 0 && JobTable::NoActiveJob(jobs) ? 1 : 0;
}

// The size from 0D 00 00 (bytes 2 to 5), then blocks 1, 2, ... of 255 bytes, the last one shorter.
long USBAlDeviceIO2::GetSMXML(const std::wstring& outputFile)
{
    std::string head;
    if (!Vendor(0x0D, 0, 0, 8, head) || head.size() < 6)
        return E_FAIL;
    std::uint32_t size = bigEndian(reinterpret_cast<const unsigned char*>(head.data()) + 2);
    if (size > kMaxSMBytes)
        return E_FAIL;
    std::string doc;
    for (std::uint32_t n = 1; doc.size() < size; ++n) {
        std::size_t want = std::min<std::size_t>(255, size - doc.size());
        std::string block;
        if (!Vendor(0x0D, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n & 0xFF), 255,
                    block) ||
            block.size() < want)
            return E_FAIL;
        doc.append(block, 0, want);
    }
    return writeFile(outputFile, doc) ? 0 : E_FAIL;
}

// The picture request, its 16-byte reply with the size in bytes 12 to 15, the bytes in 512-byte
// blocks and the rest, then the check that they are a picture.
long USBAlDeviceIO2::GetPrinterImage2(const std::wstring& outputFile)
{
    static const unsigned char request[16] = {0x1B, 0x91, 0, 0, 0, 0, 0, 0x03, 0, 0, 0, 0x01, 0, 0, 0, 0};
    unsigned char reply[16] = {};
    std::size_t got = 0;
    if (Write(request) != 0 || Read(reply, sizeof reply, got) != 0 || got != sizeof reply)
        return E_FAIL;
    std::uint32_t size = bigEndian(reply + 12);
    if (size > kMaxPictureBytes)
        return E_FAIL;
    std::vector<unsigned char> picture(size);
    std::size_t have = 0;
    while (have < size) {
        std::size_t want = std::min<std::size_t>(512, size - have);
        std::size_t n = 0;
        if (Read(picture.data() + have, want, n) != 0 || n == 0)
            break;
        have += n;
    }
    if (!writeFile(outputFile, std::string(reinterpret_cast<const char*>(picture.data()), size)))
        return E_FAIL;
    return FileUtil::LoadPicture(outputFile) == 0 ? 0 : E_FAIL;
}

} // namespace Alert
