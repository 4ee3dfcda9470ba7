// The spooler's printers of the maker's drivers as device-list entries. The spooler is CUPS: a
// destination's "device-uri" tells its port (usb: a USB port; socket, lpd, ipp, ipps, http: a
// TCP/IP port whose host is the address; dnssd: a WSD port) and its "printer-make-and-model" is the
// driver name; the driver data "SupportAlert" is an attribute of its PPD file.
#pragma once

#include <string>
#include <vector>

#include "devicelist/PrinterInfo.h"

class SpoolerWrapper {
public:
    // Monitor names of the port kinds.
    static constexpr const wchar_t* kUsbMonitor = L"USB Print Monitor";
    static constexpr const wchar_t* kTcpMonitor = L"TCPMON.DLL";
    static constexpr const wchar_t* kWsdMonitor = L"WSD Port Monitor";

    // The USB and the network printers, each list merged.
    void GetSpoolerPrinters(std::vector<PrinterInfo>& usb, std::vector<PrinterInfo>& network);
    // Both kinds in spooler order, merged.
    std::vector<PrinterInfo> GetInstalledPrinters();
    // 1 with the entry filled when the spooler has a default printer of a supported driver.
    int GetDefaultPrinterInfo(PrinterInfo& entry);
    // 1 with the entry filled when the printer's driver belongs to a supported manufacturer.
    int GetVeltorPrinterInfo(const std::wstring& printerName, PrinterInfo& entry);
    // Reads "SupportAlert" into `drv_alert`; 1 when the printer could be opened.
    int GetVeltorPrinterDriverData(const std::wstring& printerName, PrinterInfo& entry);
    // True for a TCP/IP or WSD port; false otherwise, with `usb` 1 for a USB port.
    bool IsNetworkPrinterType(const std::wstring& port, std::wstring& monitor, std::uint32_t& usb);
    // The address of a network port; the result is the host text (see the source).
    std::wstring GetTcpPortAddress(const std::wstring& port, const std::wstring& monitor,
                                   std::wstring& address, bool& ipv6, bool& resolved);

    // Whether the last enumeration failed (the spooler could not be asked); its lists are then empty
    // and say nothing about what is installed.
    bool EnumerationFailed() const { return failed_; }

    // The port name of a spooler printer's device URI: "USB%03d" of the USB device with the URI's
    // serial number, the URI itself for a network port, empty when it cannot be told.
    static std::wstring PortNameOf(const std::wstring& deviceUri);
    // The host of a device URI, decoded and without brackets; empty when it has none.
    static std::wstring UriHost(const std::wstring& deviceUri);

private:
    struct Printer {
        std::wstring name;
        std::wstring deviceUri;
        std::wstring driver;
    };
    // Every printer of the spooler; false when the spooler cannot be asked.
    bool enumerate(std::vector<Printer>& printers, std::wstring* defaultName);
    // Fills the entry from one printer; false when its driver or port is not taken.
    bool fillEntry(const Printer& printer, PrinterInfo& entry, bool& usb);
    // Steps 1 to 7 of an enumeration into one list or two.
    void collect(std::vector<PrinterInfo>& usb, std::vector<PrinterInfo>& network, bool oneList);

    bool failed_ = false;
};
