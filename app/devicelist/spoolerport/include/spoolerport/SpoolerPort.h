// The port of a spooler printer's device URI: usb URIs name a USB port ("USB%03d" by the serial
// number), socket, lpd, ipp, ipps and http URIs a TCP/IP port whose host is the address, dnssd URIs a
// WSD port.
#pragma once

#include <string>

class SpoolerPort {
public:
    // "USB%03d" of the USB device with the URI's serial number, the URI itself for a network port,
    // empty when it cannot be told.
    static std::wstring PortNameOf(const std::wstring& deviceUri);
    // The host of a device URI, decoded and without brackets; empty when it has none.
    static std::wstring UriHost(const std::wstring& deviceUri);
    // The URI's scheme in lower case; empty when it has none.
    static std::wstring SchemeOf(const std::wstring& uri);
    // Whether the port name is one of ours, "USB" and digits.
    static bool IsUsbPortName(const std::wstring& port);
    // Whether the scheme names a TCP/IP port (socket, lpd, ipp, ipps, http).
    static bool IsTcpScheme(const std::wstring& scheme);
};
