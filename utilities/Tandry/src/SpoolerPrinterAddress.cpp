// The spooler printers' ports and addresses, and the comparison of two lists.
#include "SpoolerListSync.h"

#include "common/StringUtil.h"
#include "devicelist/NetworkAddress.h"
#include "plat/resolve.h"
#include "plat/text.h"

namespace {

constexpr const wchar_t* kDynamicMonitor = L"Dynamic Print Monitor";

} // namespace

// The ports of one enumeration.
bool IsTcpMonitorPort(const std::wstring& port)
{
    std::vector<Spooler::Port> ports;
    return Spooler::EnumPorts(ports) && IsTcpMonitorPort(port, ports);
}

// The first port of the name with a monitor that tells.
bool IsTcpMonitorPort(const std::wstring& port, const std::vector<Spooler::Port>& ports)
{
    for (const Spooler::Port& p : ports) {
        if (StringUtil::CompareNoCase(p.name, port) != 0)
            continue;
        if (StringUtil::CompareNoCase(p.monitor, kDynamicMonitor) == 0)
            return false;
        if (StringUtil::CompareNoCase(p.monitor, Spooler::kTcpMonitor) == 0)
            return true;
    }
    return false;
}

// The host name resolved, else the IP address, else the port name itself.
std::wstring GetStandardTcpPortAddress(const std::wstring& port)
{
    Spooler::TcpPort config;
    std::wstring address;
    if (Spooler::GetTcpPort(port, {}, config)) {
        if (!config.hostName.empty()) {
            if (IsIPv4Text(config.hostName.c_str()))
                address = config.hostName;
            else
                ResolveHostToIPv4(config.hostName, address);
        } else {
            address = config.ipAddress;
        }
    }
    if (address.empty() && IsIPv4Text(port.c_str()))
        address = port;
    return address;
}

// The device list's rule of dotted IPv4 text, without a leading zero.
bool IsIPv4Text(const wchar_t* text)
{
    return text != nullptr && IsValidIPv4Text(text, true);
}

// Through the platform's resolver, names and numeric texts alike.
bool ResolveHostToIPv4(const std::wstring& host, std::wstring& address)
{
    std::string name = plat::toCodePage(host);
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    std::vector<plat::ResolvedAddress> found;
    if (plat::resolveHost(name, AF_INET, found) != 0 || found.empty())
        return false;
    address = plat::fromUtf8(found.front().text);
    return true;
}

// The port's address, for a network record without one.
bool FillPrinterAddress(SpoolerPrinterRecord& record)
{
    if (!record.isnet || record.port.empty() || !record.ipaddress.empty())
        return false;
    record.ipaddress = GetStandardTcpPortAddress(record.port);
    return !record.ipaddress.empty();
}

// Every current record saved, and no saved one more.
bool ArePrinterListsEqual(const SpoolerPrinterList& current, const SpoolerPrinterList& saved)
{
    for (const SpoolerPrinterRecord& c : current) {
        bool found = false;
        for (const SpoolerPrinterRecord& s : saved)
            found = found || c.Equals(s);
        if (!found)
            return false;
    }
    return current.size() == saved.size();
}
