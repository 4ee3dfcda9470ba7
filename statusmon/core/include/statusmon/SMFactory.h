// The status engine. This part of it resolves port names: what kind of port a name is, the
// address and community of a network port, the name resolver's choice between IPv4 and IPv6, and
// the spooler snapshot taken at the start of every connection (src/SMFactoryPorts.cpp).
#pragma once

#include <string>
#include <vector>

#include "statusmon/Spooler.h"

class SMFactory {
public:
    // Address kinds of SelectIPAddress.
    static constexpr int kIPv4 = 2;
    static constexpr int kIPv6 = 23;

    SMFactory() = default;
    virtual ~SMFactory() = default;
    SMFactory(const SMFactory&) = delete;
    SMFactory& operator=(const SMFactory&) = delete;

    // 1 for a name handled as a local USB port ("USB" in it, no ":\" and no "LPT").
    int IsUSBPort(const std::wstring& portName);
    // Takes the spooler's printers and ports; 1 when both lists were read.
    int FindPrinters();
    // The address of the port's TCP/IP configuration (host name first), resolved; 1 when it
    // resolved (then `resolved` is 1 too).
    static int GetIPAddressFromReg(const std::wstring& portName, std::wstring& address, int& resolved);
    // The first IPv4 address of a name, else its first IPv6 address; 1 when one was found.
    static int GetIPAddressFromHostName(const std::wstring& name, std::wstring& address);
    // 2 when the text resolves to an IPv4 address, 23 when only to IPv6, 0 otherwise.
    static int SelectIPAddress(const std::wstring& text);

    const std::vector<Spooler::Printer>& Printers() const { return m_ppi; }
    const std::vector<Spooler::Port>& Ports() const { return m_pti; }

protected:
    std::vector<Spooler::Printer> m_ppi;
    std::vector<Spooler::Port> m_pti;
};

// A TCP/IP port's configuration: the community, and its IP address (else its host name, with the
// host-name flag 1). `serverName`, when given, is the print server whose spooler has the port. 1
// when an address or host name was obtained.
int GetNetworkPortInformation(const std::wstring& portName, const std::wstring& serverName,
                              std::wstring& community, std::wstring& address, int& hostNameFlag);
// The community of a TCP/IP port; "public" when it has none or the port is none.
void GetCommunityNameFromPortName(std::wstring& community, const std::wstring& portName);
// The address without its IPv6 zone index (the part before the first "%").
void RemoveIPv6ZoneIndex(std::wstring& out, const std::wstring& address);
