#include "spoolerport/SpoolerPort.h"

#include <cups/cups.h>

#include "plat/text.h"
#include "plat/usb_ports.h"

namespace {

// The parts of a device URI; false when it does not parse.
bool separate(const std::wstring& uri, std::string& scheme, std::string& host, std::string& resource)
{
    char s[32], user[256], h[256], res[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, plat::toUtf8(uri).c_str(), s, sizeof s, user, sizeof user, h,
                        sizeof h, &port, res, sizeof res) < HTTP_URI_STATUS_OK)
        return false;
    scheme = plat::toLowerAscii(std::string(s));
    host = h;
    resource = res;
    return true;
}

} // namespace

// "USB" and digits.
bool SpoolerPort::IsUsbPortName(const std::wstring& port)
{
    if (port.size() < 4 || plat::toUpper(port.substr(0, 3)) != L"USB")
        return false;
    for (std::size_t i = 3; i < port.size(); ++i)
        if (port[i] < L'0' || port[i] > L'9')
            return false;
    return true;
}

namespace {

// The value of one query field of a URI resource ("?serial=...&..."); empty when absent.
std::string queryField(const std::string& resource, const std::string& name)
{
    const std::size_t q = resource.find('?');
    if (q == std::string::npos)
        return {};
    std::string rest = resource.substr(q + 1);
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find('&', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string part = rest.substr(start, end - start);
        if (part.rfind(name + "=", 0) == 0)
            return part.substr(name.size() + 1);
        start = end + 1;
    }
    return {};
}

} // namespace

// The text before the first ":".
std::wstring SpoolerPort::SchemeOf(const std::wstring& uri)
{
    const std::size_t colon = uri.find(L':');
    return colon == std::wstring::npos ? std::wstring() : plat::toLower(uri.substr(0, colon));
}

// The schemes of TCP/IP ports.
bool SpoolerPort::IsTcpScheme(const std::wstring& scheme)
{
    return scheme == L"socket" || scheme == L"lpd" || scheme == L"ipp" || scheme == L"ipps" ||
           scheme == L"http";
}

// "USB%03d" of the serial number the URI names; the URI itself for the other kinds.
std::wstring SpoolerPort::PortNameOf(const std::wstring& deviceUri)
{
    if (SchemeOf(deviceUri) != L"usb")
        return deviceUri;
    std::string scheme, host, resource;
    if (!separate(deviceUri, scheme, host, resource))
        return {};
    const std::string serial = queryField(resource, "serial");
    if (serial.empty())
        return {};
    for (const plat::UsbPrinterPort& port : plat::listUsbPrinterPorts())
        if (port.serial == serial)
            return port.portName;
    return plat::usbPortNameForSerial(serial);
}

// The decoded host, brackets already removed by the URI parser.
std::wstring SpoolerPort::UriHost(const std::wstring& deviceUri)
{
    std::string scheme, host, resource;
    if (!separate(deviceUri, scheme, host, resource))
        return {};
    if (host.size() > 1 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return plat::fromUtf8(host);
}
