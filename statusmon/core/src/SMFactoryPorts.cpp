#include "SMFactory.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "UserLog.h"
#include "plat/clock.h"
#include "plat/resolve.h"
#include "plat/text.h"

namespace {

// A text of at most 255 bytes in the ANSI code page.
std::string ansi(const std::wstring& text)
{
    std::string out = plat::toCodePage(text);
    if (out.size() > 255)
        out.resize(255);
    return out;
}

} // namespace

// A name with "USB" that is neither a file port nor a parallel port.
int SMFactory::IsUSBPort(const std::wstring& portName)
{
    if (portName.find(L":\\") != std::wstring::npos) {
        SMLOG(L"IsUSBPort(file port) is failed : %ls\n", portName.c_str());
        return 0;
    }
    if (portName.find(L"LPT") != std::wstring::npos) {
        SMLOG(L"IsUSBPort(LPT) is failed : %ls\n", portName.c_str());
        return 0;
    }
    if (portName.find(L"USB") != std::wstring::npos)
        return 1;
    SMLOG(L"IsUSBPort(USB) is failed : %ls\n", portName.c_str());
    return 0;
}

// The printers (asked twice, 200 ms apart, before giving up), then the ports.
int SMFactory::FindPrinters()
{
    m_ppi.clear();
    m_pti.clear();
    if (!Spooler::EnumPrinters(m_ppi)) {
        SMLOG(L"EnumPrinters Error, %d", 0);
        plat::sleepMs(200);
        SMLOG(L"Try to EnumPrinters() to recovery error");
        if (!Spooler::EnumPrinters(m_ppi)) {
            SMLOG(L"EnumPrinters Error, %d", 0);
            SMLOG(L"In second time, EnumPrinters() failed.");
            m_ppi.clear();
            return 0;
        }
        SMLOG(L"In second, EnumPrinters() is success.");
    }
    if (!Spooler::EnumPorts(m_pti)) {
        m_pti.clear();
        SMLOG(L"Get Last Error : [%d]\n", 0);
        return 0;
    }
    SMLOG(L"printers %d, ports %d\n", static_cast<int>(m_ppi.size()), static_cast<int>(m_pti.size()));
    return 1;
}

// The port's host name, else its IP address, through the resolver.
int StatusEngine::GetIPAddressFromReg(const std::wstring& portName, std::wstring& address, int& resolved)
{
    SMLOG(L"Inside SMFactory::GetIPAddressFromReg()");
    if (portName.empty())
        return 0;
    SMLOG(L"IN GetIPAddressFromPortName : PortName -> %ls", portName.c_str());
    Spooler::TcpPort config;
    std::wstring found;
    if (!Spooler::GetTcpPort(portName, {}, config)) {
        SMLOG(L"GetPrinterIPfromRegistry: RegOpenKeyEx fail GetLastError=%d\n", 2);
    } else if (!config.hostName.empty()) {
        SMLOG(L"GetPrinterIPfromRegistry: HostName = %ls \n", config.hostName.c_str());
        found = config.hostName;
    } else if (!config.ipAddress.empty()) {
        SMLOG(L"GetPrinterIPfromRegistry: IPAddress = %ls \n", config.ipAddress.c_str());
        found = config.ipAddress;
    }
    SMLOG(L"[IPV6] bReturn = %d", found.empty() ? 0 : 1);
    if (found.empty())
        return 0;
    resolved = SMFactory::GetIPAddressFromHostName(found, address);
    return resolved;
}

// IPv4 wins whatever the resolver's order; else the first IPv6 result.
int SMFactory::GetIPAddressFromHostName(const std::wstring& name, std::wstring& address)
{
    std::vector<plat::ResolvedAddress> results;
    if (plat::resolveHost(ansi(name), AF_UNSPEC, results) != 0) {
        SMLOG(L"SMFactory::GetIPAddressFromHostName(), getaddrinfo() error");
        return 0;
    }
    std::wstring firstV6;
    for (const plat::ResolvedAddress& r : results) {
        const std::wstring text = plat::fromUtf8(r.text);
        SMLOG(L"[IPV4][IPV6] host = %ls", text.c_str());
        if (r.family == AF_INET) {
            address = text;
            SMLOG(L"[IPV4], IPV4 selected");
            return 1;
        }
        if (r.family == AF_INET6 && firstV6.empty()) {
            firstV6 = text;
            SMLOG(L"[IPV6], IPV6 selected");
        }
    }
    if (firstV6.empty()) {
        SMLOG(L"SMFactory::GetIPAddressFromHostName : failed to get IPv6");
        return 0;
    }
    address = firstV6;
    SMLOG(L"SMFactory::GetIPAddressFromHostName : IPv6->%ls", firstV6.c_str());
    return 1;
}

// IPv4 when the text resolves to one, else IPv6 when it resolves to that.
int SMFactory::SelectIPAddress(const std::wstring& text)
{
    // A numeric address is its own family, with no look-up (a poll asks for it each time).
    const std::string host = ansi(text);
    unsigned char numeric[sizeof(in6_addr)];
    if (inet_pton(AF_INET, host.c_str(), numeric) == 1) {
        SMLOG(L"IPV4 has been connected");
        return kIPv4;
    }
    if (inet_pton(AF_INET6, host.c_str(), numeric) == 1) {
        SMLOG(L"IPV6 has been connected");
        return kIPv6;
    }
    std::vector<plat::ResolvedAddress> results;
    if (plat::resolveHost(host, AF_UNSPEC, results) != 0) {
        SMLOG(L"Glintpad::SelectIPAddress(), getaddrinfo() error");
        return 0;
    }
    bool v6 = false;
    for (const plat::ResolvedAddress& r : results) {
        if (r.family == AF_INET) {
            SMLOG(L"IPV4 has been connected");
            return kIPv4;
        }
        if (r.family == AF_INET6) {
            SMLOG(L"IPV6 has been connected");
            v6 = true;
        }
    }
    SMLOG(v6 ? L"********IPV6 " : L"********IPV4 ");
    return v6 ? kIPv6 : 0;
}

// The port's configuration from the spooler that has it.
int GetNetworkPortInformation(const std::wstring& portName, const std::wstring& serverName,
                              std::wstring& community, std::wstring& address, int& hostNameFlag)
{
    hostNameFlag = 0;
    Spooler::TcpPort config;
    if (!Spooler::GetTcpPort(portName, serverName, config)) {
        SMLOG(L"Can not find the Port in registry %ls", portName.c_str());
        return 0;
    }
    SMLOG(L"Found Port in registry %ls", portName.c_str());
    community = config.community;
    SMLOG(L"IN GetNetworkPortInformation, SNMP Community name is %ls.", community.c_str());
    if (!config.ipAddress.empty()) {
        address = config.ipAddress;
    } else if (!config.hostName.empty()) {
        address = config.hostName;
        hostNameFlag = 1;
    }
    const bool found = !address.empty();
    SMLOG(found ? L"TRUE pszIPAddress %ls" : L"FALSE pszIPAddress %ls", address.c_str());
    return found ? 1 : 0;
}

// The TCP/IP port's community, "public" without one.
void GetCommunityNameFromPortName(std::wstring& community, const std::wstring& portName)
{
    if (portName.empty())
        return;
    SMLOG(L"IN GetCommunityNameFromPortName PortName -> %ls", portName.c_str());
    Spooler::TcpPort config;
    if (!Spooler::GetTcpPort(portName, {}, config)) {
        community = L"public";
        return;
    }
    SMLOG(L"Success open registry key(IP Port)");
    community = config.community.empty() ? L"public" : config.community;
    SMLOG(L"[SNMP Community] SNMP Community is %ls", community.c_str());
}

// The text before the first "%".
void RemoveIPv6ZoneIndex(std::wstring& out, const std::wstring& address)
{
    out = address.substr(0, address.find(L'%'));
}
