#include "alertcore/DeviceIO_Helper.h"

#include <cups/cups.h>
#include <netinet/in.h>

#include <vector>

#include "DeviceIO/DeviceIO_Helper.h"
#include "common/StringUtil.h"
#include "plat/text.h"
#include "spoolerport/SpoolerPort.h"

namespace Alert {

namespace {

// The device URI of every spooler printer (by name); empty when the spooler cannot be asked.
std::vector<std::pair<std::wstring, std::wstring>> printerUris()
{
    std::vector<std::pair<std::wstring, std::wstring>> out;
    cups_dest_t* dests = nullptr;
    int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        const char* uri = cupsGetOption("device-uri", dests[i].num_options, dests[i].options);
        out.emplace_back(plat::fromUtf8(dests[i].name), plat::fromUtf8(uri != nullptr ? uri : ""));
    }
    cupsFreeDests(count, dests);
    return out;
}

} // namespace

// The printer's URI, as a port name.
long DeviceIO_Helper::GetPortNameByPrinterName(const std::wstring& printer, std::wstring& port)
{
    for (const auto& [name, uri] : printerUris()) {
        if (name != printer)
            continue;
        port = SpoolerPort::PortNameOf(uri);
        return port.empty() ? kNoPrinter : 0;
    }
    return kNoPrinter;
}

// The kind of a port one of the printers has.
long DeviceIO_Helper::GetPortType(const std::wstring& port, PORT_TYPE& type)
{
    for (const auto& [name, uri] : printerUris()) {
        if (port.empty() || SpoolerPort::PortNameOf(uri) != port)
            continue;
        const std::wstring scheme = SpoolerPort::SchemeOf(uri);
        type = scheme == L"usb"                   ? PORT_TYPE_USB
               : SpoolerPort::IsTcpScheme(scheme) ? PORT_TYPE_NETWORK
                                                  : PORT_TYPE_OTHER;
        return 0;
    }
    return kNoPrinter;
}

// The host of the port's URI as an address, else the port name when it is one.
long DeviceIO_Helper::GetIpAddrFromPortNm(const std::wstring& port, std::wstring& address)
{
    const std::wstring host = SpoolerPort::UriHost(port);
    if (!host.empty()) {
        if (IsIPAddress(host))
            address = host;
        else
            ResolveHostName(host, address);
    }
    if (address.empty() && IsIPAddress(port))
        address = port;
    return 0;
}

// The device I/O library's look-up.
long DeviceIO_Helper::ResolveHostName(const std::wstring& name, std::wstring& address)
{
    return DevIO::DeviceIO_Helper().ResolveHostName(name, address);
}

// The device I/O library's rule.
int DeviceIO_Helper::IsIPAddress(const std::wstring& text)
{
    return DevIO::DeviceIO_Helper().IsIPAddress(text.c_str());
}

// The device I/O library's model code of the "MDL" value.
long DeviceIO_Helper::GetModelName(const std::wstring& deviceId, std::wstring& code)
{
    return DevIO::DeviceIO_Helper().GetModelName(deviceId, code);
}

// The device I/O library's count of the queue's jobs.
int DeviceIO_Helper::isSplJobTableEmpty(const std::wstring& printer)
{
    return DevIO::DeviceIO_Helper().isSplJobTableEmpty(printer);
}

} // namespace Alert
