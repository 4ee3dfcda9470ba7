// A USB device of the alert program: opened by the record's ids, 16-byte requests and replies on
// the bulk endpoints, vendor requests for status and documents.
#pragma once

#include <memory>
#include <string>

#include <vector>

#include "alertcore/DEV_INFO.h"
#include "alertcore/JobTable.h"
#include "plat/usb.h"

namespace Alert {

// No device is open.
inline constexpr long kNoDevice = static_cast<long>(0x80000006);

class USBAlDeviceIO {
public:
    virtual ~USBAlDeviceIO() = default;

    // Opens the device the record's vendor and product ids (hexadecimal) name, with the read and
    // write time-out: 0, 0x8000065B without ids or device, 0x80000006 when it cannot be opened.
    long OpenDevice(const DEV_INFO& device, std::uint32_t timeoutMs = 500);
    // Opens the attached device of a "USB%03d" port: 0, 0x8000065B when no device has the port,
    // 0x80000006 when it cannot be opened.
    long OpenByPort(const std::wstring& port, std::uint32_t timeoutMs = 500);
    // Opens the device of the spooler printer's port, as OpenByPort.
    long OpenByPrinterName(const std::wstring& printer, std::uint32_t timeoutMs = 500);
    // Takes a device that is open already.
    void Attach(std::unique_ptr<plat::UsbDevice> device) { usb_ = std::move(device); }
    // Writes all of a 16-byte request: 0, E_FAIL, or 0x80000006 without a device.
    long Write(const unsigned char request[16]);
    // Reads up to length bytes; got the count: 0, E_FAIL, or 0x80000006 without a device.
    long Read(unsigned char* buffer, std::size_t length, std::size_t& got);
    // The device's IEEE 1284 ID ("*" for an empty answer, empty without one): 0, or 0x80000006
    // without a device.
    long GetDeviceID(std::wstring& id);
    // The extended ID (vendor request E0 01 00, up to 255 bytes) when the ID holds "EXT": 0, or
    // 0x80000006 without a device.
    long GetDeviceExtID(std::wstring& id);

protected:
    // A vendor request of 3 bytes; the reply's bytes.
    bool Vendor(std::uint8_t code, std::uint8_t high, std::uint8_t low, std::size_t length,
                std::string& reply);

    // Sets the open device's read and write time-out.
    void UseTimeout(std::uint32_t timeoutMs);

    std::unique_ptr<plat::UsbDevice> usb_;
    std::uint32_t timeoutMs_ = 500;
};

class USBAlDeviceIO2 : public USBAlDeviceIO {
public:
    // The 8 status bytes (vendor request 02 00 00); 0x8000065B on failure.
    long GetDevStatus(unsigned char status[8]);
    // The status-monitor document into the file, 255 bytes a block (vendor request 0D): 0, or
    // E_FAIL when its size or a block cannot be read or the size is beyond what blocks can hold.
    long GetSMXML(const std::wstring& outputFile);
    // The device picture into the file: 0, or E_FAIL for a failed request, a size above
    // kMaxPictureBytes, a file that cannot be written or bytes that are not a picture.
    long GetPrinterImage2(const std::wstring& outputFile);

    // Up to 15 jobs (vendor request 05 00 00); 0x8000065B on failure.
    long GetJobTable(std::vector<_tabJOB>& jobs);
    // 1 when no job of the table is in state 5, 1 or 8; 0 otherwise or when it cannot be read.
    int isPrinterJobTableEmpty();

    static constexpr std::uint32_t kMaxPictureBytes = 100000;
    // Block numbers are 16 bits: the largest document they reach.
    static constexpr std::uint32_t kMaxSMBytes = 65535u * 255u;
};

} // namespace Alert
