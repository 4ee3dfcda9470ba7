#include "alertcore/DeviceIO_Helper.h"

#include <cups/cups.h>
#include <netinet/in.h>

#include <OEMFramework/COEMManager.h>
#include <vector>

#include "common/StringUtil.h"
#include "plat/resolve.h"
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

// Blanks removed at both ends.
std::wstring trimmed(std::wstring text)
{
    StringUtil::Trim(text, L' ');
    return text;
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

// The first IPv4 address of the name (a dotted text stays as it is).
long DeviceIO_Helper::ResolveHostName(const std::wstring& name, std::wstring& address)
{
    std::string text = plat::toUtf8(name);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::vector<plat::ResolvedAddress> found;
    plat::ResolveQuery query;
    query.family = AF_INET;
    if (plat::resolveHost(text, query, found) != 0 || found.empty())
        return E_FAIL;
    address = plat::fromUtf8(found.front().text);
    return 0;
}

// Digits and dots only, groups of one to three digits below 256, no leading "0".
int DeviceIO_Helper::IsIPAddress(const std::wstring& text)
{
    if (text.size() < 7 || text.size() > 15 || text[0] == L'0')
        return 0;
    int groups = 0;
    int digits = 0;
    int value = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const wchar_t c = i < text.size() ? text[i] : L'.';
        if (c == L'.') {
            if (digits == 0 || value > 255)
                return 0;
            ++groups;
            digits = 0;
            value = 0;
        } else if (c >= L'0' && c <= L'9') {
            if (++digits > 3)
                return 0;
            value = value * 10 + (c - L'0');
        } else {
            return 0;
        }
    }
    return groups == 4 ? 1 : 0;
}

// "MDL:" (or "MODEL:") up to ";", then the OEM description's code.
long DeviceIO_Helper::GetModelName(const std::wstring& deviceId, std::wstring& code)
{
    std::size_t at = deviceId.find(L"MDL");
    if (deviceId.empty() || at == std::wstring::npos || at + 4 > deviceId.size())
        return E_FAIL;
    const std::size_t end = deviceId.find(L';', at + 4);
    if (end == std::wstring::npos)
        return E_FAIL;
    const std::wstring model = deviceId.substr(at + 4, end - at - 4);
    COEMManager oem;
    std::wstring found;
    if (oem.GetModelCode(model, found) != 0 || found.empty()) {
        std::wstring oemName;
        oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.name", oemName);
        found.clear();
        oem.GetModelCode(oemName + L" " + model, found);
    }
    code = trimmed(found);
    return 0;
}

// No job in the queue, held ones included.
int DeviceIO_Helper::isSplJobTableEmpty(const std::wstring& printer)
{
    if (printer.empty())
        return 0;
    cups_job_t* jobs = nullptr;
    int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, plat::toUtf8(printer).c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    if (count < 0)
        return 0;
    cupsFreeJobs(count, jobs);
    return count == 0 ? 1 : 0;
}

} // namespace Alert
