// A USB device as the alert program opens and reads it: the device I/O library's channel and
// requests, opened by the record's vendor and product ids (or by a port, or a spooler printer) with
// a read and write time-out of the caller's, its device ID without the length prefix, and a
// downloaded picture that counts only when it loads as one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DeviceIO/USBAlDeviceIO.h"
#include "alertcore/DEV_INFO.h"
#include "alertcore/JobTable.h"
#include "plat/usb.h"

namespace Alert {

// No device is open.
inline constexpr long kNoDevice = DevIO::kDevIOInvalidHandle;

class USBAlDeviceIO : public DevIO::USBAlDeviceIO2 {
public:
    // Opens the device the record's vendor and product ids (hexadecimal, in auxText1 and auxText0)
    // name, with the read and write time-out: 0, 0x8000065B without ids or device, 0x80000006 when
    // it cannot be opened.
    long OpenDevice(const DEV_INFO& device, std::uint32_t timeoutMs = 500);
    // Opens the attached device of a "USB%03d" port: 0, 0x8000065B when no device has the port,
    // 0x80000006 when it cannot be opened.
    long OpenByPort(const std::wstring& port, std::uint32_t timeoutMs = 500);
    // Opens the device of the spooler printer's port, as OpenByPort.
    long OpenByPrinterName(const std::wstring& printer, std::uint32_t timeoutMs = 500);
    // Takes a device that is open already.
    void Attach(std::unique_ptr<plat::UsbDevice> device) { device_ = std::move(device); }
    // Writes all of a 16-byte request: 0, E_FAIL, or 0x80000006 without a device.
    long Write(const unsigned char request[16]);
    // Reads up to length bytes; got the count: 0, E_FAIL, or 0x80000006 without a device.
    long Read(unsigned char* buffer, std::size_t length, std::size_t& got);
    // The device's IEEE 1284 ID ("*" for an empty answer, empty without one): 0, or 0x80000006
    // without a device.
    long GetDeviceID(std::wstring& id);

private:
    // The read and write time-out of the open device.
    void UseTimeout(std::uint32_t timeoutMs);
};

class USBAlDeviceIO2 : public USBAlDeviceIO {
public:
    // The 8 status bytes (vendor request 02 00 00); 0x8000065B on failure.
    long GetDevStatus(unsigned char status[8]);
    // The status-monitor document into the file, 255 bytes a block (vendor request 0D): 0, or
    // E_FAIL when its size or a block cannot be read or the size is beyond what blocks can hold
    // (no part of it is left in the file).
    long GetSMXML(const std::wstring& outputFile);
    // The device picture into the file: 0, or E_FAIL for a failed request, a size above 100000
    // bytes, a file that cannot be written or bytes that are not a picture.
    long GetPrinterImage2(const std::wstring& outputFile);
    // Up to 15 jobs (vendor request 05 00 00) in place of what jobs held; 0x8000065B on failure.
    long GetJobTable(std::vector<_tabJOB>& jobs);
};

} // namespace Alert
