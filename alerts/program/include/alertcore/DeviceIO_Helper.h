// The alert program's spooler helpers: a printer's port by its device URI, the kind and address of
// a port, host names and IPv4 texts, the model of a device ID and the printer's job queue.
#pragma once

#include <string>

#include "plat/types.h"

namespace Alert {

// The kind of a port.
enum PORT_TYPE : int { PORT_TYPE_USB = 0, PORT_TYPE_NETWORK = 1, PORT_TYPE_OTHER = 2 };

// A printer or port the spooler does not know.
inline constexpr long kNoPrinter = static_cast<long>(0x8000065B);

class DeviceIO_Helper {
public:
    // The port of the printer's device URI: 0, or 0x8000065B when the printer or its URI is unknown.
    static long GetPortNameByPrinterName(const std::wstring& printer, std::wstring& port);
    // 0 for a usb port, 1 for a TCP/IP port, 2 for another one of the spooler's printers;
    // 0x8000065B when no printer has the port.
    static long GetPortType(const std::wstring& port, PORT_TYPE& type);
    // The IPv4 address of a network port: its host as it is, or resolved; the port name itself when
    // it is an address. 0.
    static long GetIpAddrFromPortNm(const std::wstring& port, std::wstring& address);
    // The dotted IPv4 form of the name's first address: 0, or E_FAIL.
    static long ResolveHostName(const std::wstring& name, std::wstring& address);
    // 1 for a dotted IPv4 text: 7 to 15 characters, no leading "0", groups of one to three digits
    // below 256; 0 otherwise.
    static int IsIPAddress(const std::wstring& text);
    // The model code of the device ID's "MDL" value, from the OEM description (as the model, else as
    // the OEM's name, a blank and the model), trimmed: 0, or E_FAIL without an "MDL" value.
    static long GetModelName(const std::wstring& deviceId, std::wstring& code);
    // 1 when the printer's queue holds no job; 0 when it holds jobs or cannot be read.
    static int isSplJobTableEmpty(const std::wstring& printer);
};

} // namespace Alert
