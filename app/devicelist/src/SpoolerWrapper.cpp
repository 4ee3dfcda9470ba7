#include "devicelist/SpoolerWrapper.h"

#include <cups/cups.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "devicelist/DnssdServiceName.h"
#include "devicelist/MergeDuplicatePrinters.h"
#include "devicelist/NetworkAddress.h"
#include "devicelist/WSDPrinterPort.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "spoolerport/SpoolerPort.h"
#include "uimanager/IUIManagerServices.h"

namespace {

// The supported-driver test: the manufacturer name as the OEM description writes it.
bool supportedDriver(const std::wstring& driver, std::wstring& manufacturer)
{
    return !driver.empty() &&
           IUIManagerServices::Instance()->IsSupportedManufacturer(driver, manufacturer) >= 0;
}

// A connection to the spooler the environment names; null when it cannot be reached.
http_t* connectSpooler()
{
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
}

} // namespace

// The port of the URI.
std::wstring SpoolerWrapper::PortNameOf(const std::wstring& deviceUri)
{
    return SpoolerPort::PortNameOf(deviceUri);
}

// The URI's host.
std::wstring SpoolerWrapper::UriHost(const std::wstring& deviceUri)
{
    return SpoolerPort::UriHost(deviceUri);
}

// Every destination of the spooler with its URI and driver name.
bool SpoolerWrapper::enumerate(std::vector<Printer>& printers, std::wstring* defaultName)
{
    http_t* http = connectSpooler();
    if (http == nullptr) {
        plat::trace("SpoolerWrapper: the spooler cannot be reached");
        return false;
    }
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    const ipp_status_t status = cupsLastError();
    const bool ok =
        count > 0 || status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_NOT_FOUND;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        if (d.instance != nullptr)
            continue;
        Printer p;
        p.name = plat::fromUtf8(d.name);
        const char* uri = cupsGetOption("device-uri", d.num_options, d.options);
        const char* model = cupsGetOption("printer-make-and-model", d.num_options, d.options);
        p.deviceUri = plat::fromUtf8(uri ? uri : "");
        p.driver = plat::fromUtf8(model ? model : "");
        if (d.is_default && defaultName)
            *defaultName = p.name;
        printers.push_back(p);
    }
    cupsFreeDests(count, dests);
    httpClose(http);
    if (!ok)
        plat::tracef("SpoolerWrapper: the printers cannot be listed (%s)", cupsLastErrorString());
    return ok;
}

// Steps 3 to 7: names, port kind, driver data and address.
bool SpoolerWrapper::fillEntry(const Printer& printer, PrinterInfo& entry, bool& usb)
{
    std::wstring manufacturer;
    if (!supportedDriver(printer.driver, manufacturer))
        return false;
    const std::wstring port = PortNameOf(printer.deviceUri);
    std::wstring monitor;
    std::uint32_t usbFlag = 0;
    const bool network = IsNetworkPrinterType(port, monitor, usbFlag);
    if (!network && usbFlag == 0)
        return false; // a port of another kind (a file, a fax modem, ...)
    entry.manufacturer = manufacturer;
    entry.modelname = manufacturer + L" Printer";
    entry.drivername = printer.driver;
    entry.printername = printer.name;
    GetVeltorPrinterDriverData(printer.name, entry);
    usb = usbFlag != 0;
    if (usb) {
        entry.isusb = 1;
        entry.portname = port;
        entry.bisfromspooler = 1;
        return true;
    }
    std::wstring address;
    bool ipv6 = false, resolved = false;
    const std::wstring host = GetTcpPortAddress(port, monitor, address, ipv6, resolved);
    entry.ipaddress = address;
    std::wstring cut = address;
    if (ipv6) {
        StripZoneIndex(cut);
        entry.ipv6absoluteaddr = cut;
    }
    if (cut.empty() || resolved)
        entry.hostname = host.empty() ? port : host;
    entry.displayhostname = resolved ? 1 : 0;
    entry.isusb = 0;
    entry.bisfromspooler = 1;
    entry.isipv6 = ipv6 ? 1 : 0;
    return true;
}

// One pass over the printers in spooler order.
void SpoolerWrapper::collect(std::vector<PrinterInfo>& usb, std::vector<PrinterInfo>& network, bool oneList)
{
    std::vector<Printer> printers;
    failed_ = !enumerate(printers, nullptr);
    for (const Printer& printer : printers) {
        PrinterInfo entry;
        bool isUsb = false;
        if (!fillEntry(printer, entry, isUsb))
            continue;
        if (isUsb && oneList) {
            plat::trace(L"portname  = '" + entry.portname + L"'");
            plat::trace(L"modelname  = '" + entry.modelname + L"'");
        }
        (isUsb && !oneList ? usb : network).push_back(entry);
    }
}

// Both lists, then each merged, the USB list first.
void SpoolerWrapper::GetSpoolerPrinters(std::vector<PrinterInfo>& usb, std::vector<PrinterInfo>& network)
{
    collect(usb, network, false);
    usb = MergeDuplicatePrinters::Instance()(usb);
    network = MergeDuplicatePrinters::Instance()(network);
}

// One list in spooler order, merged.
std::vector<PrinterInfo> SpoolerWrapper::GetInstalledPrinters()
{
    std::vector<PrinterInfo> unused, all;
    collect(unused, all, true);
    return MergeDuplicatePrinters::Instance()(all);
}

// The default destination, when it is a printer of a supported driver.
int SpoolerWrapper::GetDefaultPrinterInfo(PrinterInfo& entry)
{
    std::vector<Printer> printers;
    std::wstring name;
    failed_ = !enumerate(printers, &name);
    if (name.empty())
        return 0;
    return GetVeltorPrinterInfo(name, entry);
}

// The named destination into the caller's entry.
int SpoolerWrapper::GetVeltorPrinterInfo(const std::wstring& printerName, PrinterInfo& entry)
{
    if (printerName.empty()) {
        plat::trace("szPrnName is NULL or empty");
        return 0;
    }
    std::vector<Printer> printers;
    if (!enumerate(printers, nullptr))
        return 0;
    for (const Printer& printer : printers) {
        if (printer.name != printerName)
            continue;
        bool usb = false;
        return fillEntry(printer, entry, usb) ? 1 : 0;
    }
    return 0;
}

// "*SupportAlert" of the printer's PPD file: 1 for a non-zero number, 0 for zero.
int SpoolerWrapper::GetVeltorPrinterDriverData(const std::wstring& printerName, PrinterInfo& entry)
{
    http_t* http = connectSpooler();
    if (http == nullptr)
        return 0;
    // The scheduler serves each printer's PPD file as "/printers/<name>.ppd".
    const char* tmp = std::getenv("TMPDIR");
    std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvr-ppd-XXXXXX";
    const int fd = mkstemp(file.data());
    if (fd < 0) {
        httpClose(http);
        return 1;
    }
    const std::string resource = "/printers/" + plat::toUtf8(printerName) + ".ppd";
    const http_status_t st = cupsGetFd(http, resource.c_str(), fd);
    ::close(fd);
    httpClose(http);
    if (st != HTTP_STATUS_OK) {
        unlink(file.c_str());
        return st == HTTP_STATUS_NOT_FOUND ? 0 : 1; // a printer without a PPD keeps its flag
    }
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("*SupportAlert:", 0) != 0)
            continue;
        std::string value = line.substr(14);
        std::string digits;
        for (char c : value)
            if ((c >= '0' && c <= '9') || (c == '-' && digits.empty()))
                digits += c;
            else if (!digits.empty())
                break;
        long long number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        (void)end;
        if (error == std::errc::result_out_of_range) // more digits than a number holds: not zero
            entry.caps.drv_alert = 1;
        else if (error == std::errc())
            entry.caps.drv_alert = number != 0 ? 1 : 0;
        break;
    }
    in.close();
    unlink(file.c_str());
    return 1;
}

// The kind by the port: our USB port names, then the device URI's scheme.
bool SpoolerWrapper::IsNetworkPrinterType(const std::wstring& port, std::wstring& monitor, std::uint32_t& usb)
{
    if (SpoolerPort::IsUsbPortName(port)) {
        monitor = kUsbMonitor;
        usb = 1;
        return false;
    }
    const std::wstring scheme = SpoolerPort::SchemeOf(port);
    if (SpoolerPort::IsTcpScheme(scheme)) {
        monitor = kTcpMonitor;
        return true;
    }
    if (scheme == L"dnssd") {
        monitor = kWsdMonitor;
        return true;
    }
    monitor.clear();
    return false;
}

// A WSD port's resolved host, or a TCP/IP port's host text, turned into an address.
std::wstring SpoolerWrapper::GetTcpPortAddress(const std::wstring& port, const std::wstring& monitor,
                                               std::wstring& address, bool& ipv6, bool& resolved)
{
    if (monitor == kWsdMonitor) {
        WSDPrinterPort wsd;
        wsd.GetWsdIP(port, address);
        std::wstring shown;
        if (IsValidIPv4Text(address, true)) {
            ipv6 = false;
        } else if (IsIPv6Text(address)) {
            ipv6 = true;
        } else if (!address.empty()) {
            // A host name: shown, and resolved in place when it resolves.
            shown = address;
            ResolveHostAddress(address, address);
            resolved = true;
        }
        // The service's own name stands for a queue that did not resolve, never the raw URI.
        if (shown.empty())
            shown = DnssdServiceName::InstanceName(port);
        return shown.empty() ? port : shown;
    }
    ipv6 = false;
    std::wstring host = UriHost(port);
    if (!host.empty()) {
        if (IsValidIPv4Text(host, true)) {
            address = host;
        } else if (IsIPv6Text(host)) {
            address = host;
            ipv6 = true;
        } else {
            ResolveHostAddress(host, address);
            resolved = true;
        }
    }
    if (address.empty()) {
        if (host.empty())
            host = port;
        if (IsValidIPv4Text(host, true))
            address = host;
    }
    return resolved ? host : port;
}
