// The records that cross the device I/O library's boundary beside DEV_INFO, and its result codes.
#pragma once

#include <cstdint>
#include <string>

#include "plat/usb_ports.h"

namespace Alert::DevIO {

// One SNMP value as the library returns it. `bytes` belongs to the record's owner, who releases it
// with delete[]; the library never fills it.
struct OID_VAL {
    std::wstring value;
    unsigned char* bytes = nullptr;
};

// One entry of a device's job table.
struct _tabJOB {
    std::uint32_t jobId = 0; // the device's job number
    std::uint8_t status = 0; // the device's job state code
};

// The kind of a spooler port.
enum PORT_TYPE : int { PT_USB = 0, PT_NETWORK = 1, PT_OTHER = 2 };

// What the spooler tells of one printer.
struct PRINTER_INFO_2W {
    std::wstring printerName;
    std::wstring portName;
    std::wstring driverName;
    std::uint32_t status = 0;     // the printer's state bits
    std::uint32_t attributes = 0; // its attribute bits
    std::uint32_t jobs = 0;       // its queued jobs
};

// What the spooler tells of one job.
struct JOB_INFO_2W {
    std::uint32_t jobId = 0;
    std::wstring printerName;
    std::wstring document;
    std::uint32_t status = 0; // the job's state bits
};

// What the spooler tells of one port.
struct PORT_INFO_2W {
    std::wstring portName;
    std::wstring monitorName;
    std::wstring description;
    std::uint32_t portType = 0;
};

// The USB printer interface behind a port: the path that opens it and the attached device.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
    std::wstring devicePath;
    plat::UsbPrinterPort port;
};

// Result codes of the library's `long` members: negative, as 32-bit codes read as numbers.
constexpr long DevIOCode(std::uint32_t code)
{
    return static_cast<long>(static_cast<std::int32_t>(code));
}
inline constexpr long kDevIOFailed = DevIOCode(0x8000065B);        // a request or lookup failed
inline constexpr long kDevIONoValue = DevIOCode(0x80004005);       // E_FAIL: no value
inline constexpr long kDevIOSizeQuery = DevIOCode(0x8003007A);     // a spooler size query failed
inline constexpr long kDevIOInvalidHandle = DevIOCode(0x80000006); // the USB device cannot be opened
inline constexpr long kDevIONotAvailable = DevIOCode(0x800010DF);  // no USB printer has the port
inline constexpr long kDevIOOutOfMemory = DevIOCode(0x8000000E);
inline constexpr long kDevIONoConnection = DevIOCode(0x8000023A); // no HTTP connection to the device
inline constexpr long kDevIONoFolder = DevIOCode(0x8000010B);     // the local image folder cannot be made
inline constexpr long kDevIOCloseFailed = DevIOCode(0x800004CD);  // the USB device did not close
inline constexpr long kDevIOWriteFault = DevIOCode(0x8000001D);   // a USB vendor command failed
inline constexpr long kDevIOOpenFiles = DevIOCode(0x80000961);    // a local file cannot be created
inline constexpr long kDevIOIoDevice = DevIOCode(0x8000045D);     // the device has no picture to give

} // namespace Alert::DevIO
