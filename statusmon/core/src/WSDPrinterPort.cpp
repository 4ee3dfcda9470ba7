#include "statusmon/WSDPrinterPort.h"

#include <vector>

#include "UserLog.h"
#include "plat/text.h"
#include "statusmon/Spooler.h"
#include "statusmon/WsDiscovery.h"

namespace {

// g_szWsdIPAddress: the address of the last resolution.
std::wstring& wsdAddress()
{
    static std::wstring address;
    return address;
}

} // namespace

// The address of the last resolution.
const std::wstring& WSDPrinterPort::LastAddress()
{
    return wsdAddress();
}

// The WSD port's address, when it is one.
int WSDPrinterPort::GetWsdIP(const std::wstring& portName, std::wstring& address)
{
    if (!IsWSDPort(portName)) {
        SMLOG(L"Inside GetWsdIP: IsWSDPort check fail");
        return 0;
    }
    SMLOG(L"Inside GetWsdIP: IsWSDPort success");
    const int found = GetXcvData(portName);
    if (found) {
        address = wsdAddress().substr(0, 260);
        SMLOG(L"WSD port real IP address -> %ls", address.c_str());
    }
    return found;
}

// "WSD" in the name, then a spooler port of that name (any letter case) of a WSD monitor.
int WSDPrinterPort::IsWSDPort(const std::wstring& portName)
{
    SMLOG(L"check port name IsWSDPort(): %ls", portName.c_str());
    if (portName.find(L"WSD") == std::wstring::npos)
        return 0;
    std::vector<Spooler::Port> ports;
    if (!Spooler::EnumPorts(ports)) {
        SMLOG(L"EnumPorts error, Get Last Error : [%d] IsWSDPort()", 0);
        return 0;
    }
    const std::wstring wanted = plat::toUpperAscii(portName);
    for (const Spooler::Port& port : ports) {
        if (plat::toUpperAscii(port.name) != wanted)
            continue;
        SMLOG(L"Found WSD port -> %ls", port.name.c_str());
        if (port.monitor.find(L"WSD") == std::wstring::npos)
            return 0;
        SMLOG(L"Succeed to check IsWSDPort()");
        return 1;
    }
    return 0;
}

// The queue of the port gives "DeviceID" (its URI) and "PnPXID" ("urn:uuid:" and the URI's uuid).
int WSDPrinterPort::GetXcvData(const std::wstring& portName)
{
    SMLOG(L"inside GetXcvData");
    std::vector<Spooler::Printer> printers;
    if (!Spooler::EnumPrinters(printers)) {
        SMLOG(L"inside failure of  XCV OpenPrinter GetLastError(); : %d", 0);
        return 0;
    }
    const std::wstring wanted = plat::toUpperAscii(portName);
    for (const Spooler::Printer& p : printers) {
        if (plat::toUpperAscii(p.portName) != wanted ||
            Spooler::MonitorOf(p.deviceUri) != Spooler::kWsdMonitor)
            continue;
        const std::wstring uuid = p.portName.substr(4);
        if (uuid.empty())
            break;
        const std::wstring pnpxId = L"urn:uuid:" + uuid;
        SMLOG(L"Inside GetXcvData:WSD Device id: %ls", p.deviceUri.c_str());
        SMLOG(L"Inside GetXcvData:WSD PnPXID: %ls", pnpxId.c_str());
        SMLOG(L"Inside WSDPrinterPort::GetXcvData success");
        return QueryRegistryWsdIP(p.deviceUri, pnpxId);
    }
    SMLOG(L"Inside WSDPrinterPort::GetXcvData failure");
    return 0;
}

// The location is the first http transport address of the device's discovery match.
int WSDPrinterPort::QueryRegistryWsdIP(const std::wstring& deviceId, const std::wstring& pnpxId)
{
    if (pnpxId.empty())
        return 0;
    std::vector<std::string> xaddrs;
    if (!WsDiscovery::FindXAddrs(plat::toUtf8(pnpxId), xaddrs)) {
        SMLOG(L"not found device");
        return 0;
    }
    for (const std::string& x : xaddrs) {
        if (x.rfind("http://", 0) != 0)
            continue;
        const std::wstring location = plat::fromUtf8(x);
        SMLOG(L"getting LocationInformation %ls", location.c_str());
        std::wstring host;
        if (!CutLocation(location, host))
            return 0;
        wsdAddress() = host;
        return 1;
    }
    SMLOG(L"not found http");
    return 0;
}

// The host of a location text.
int WSDPrinterPort::CutLocation(const std::wstring& location, std::wstring& host)
{
    const std::size_t scheme = location.find(L"http://");
    if (scheme == std::wstring::npos) {
        SMLOG(L"not found http");
        return 0;
    }
    std::wstring rest = location.substr(scheme + 7);
    // The path may hold colons of its own: the host and port end at its first "/".
    rest = rest.substr(0, rest.find(L'/'));
    std::wstring cut;
    if (!rest.empty() && rest.front() == L'[') {
        const std::size_t close = rest.find(L']');
        if (close == std::wstring::npos || close + 1 >= rest.size() || rest[close + 1] != L':') {
            SMLOG(L"not found colon");
            return 0;
        }
        cut = rest.substr(0, close + 1);
    } else {
        const std::size_t colon = rest.rfind(L':');
        if (colon == std::wstring::npos) {
            SMLOG(L"not found colon");
            return 0;
        }
        cut = rest.substr(0, colon);
    }
    const std::size_t first = cut.find_first_not_of(L'[');
    cut = first == std::wstring::npos ? std::wstring() : cut.substr(first);
    while (!cut.empty() && cut.back() == L']')
        cut.pop_back();
    if (cut.empty() || cut.size() > kMaxAddress)
        return 0;
    host = cut;
    return 1;
}
