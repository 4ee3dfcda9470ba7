#include "statusmon/IPv6NetworkPrinterPort.h"

#include <netinet/in.h>

#include <cstring>
#include <cwctype>

#include "PortText.h"
#include "UserLog.h"
#include "plat/localaddresses.h"
#include "plat/resolve.h"
#include "plat/text.h"

namespace {

constexpr const char* kJobTableOid = "1.3.6.1.4.1.236.11.5.1.12.14.2.0";

// The 16 bytes of an IPv6 result.
std::array<std::uint8_t, 16> bytesOf(const plat::ResolvedAddress& r)
{
    std::array<std::uint8_t, 16> out{};
    std::memcpy(out.data(), &reinterpret_cast<const sockaddr_in6&>(r.address).sin6_addr, 16);
    return out;
}

// The text without white space at either end.
std::wstring trimmed(const std::wstring& text)
{
    std::size_t a = 0, b = text.size();
    while (a < b && std::iswspace(static_cast<wint_t>(text[a])))
        ++a;
    while (b > a && std::iswspace(static_cast<wint_t>(text[b - 1])))
        --b;
    return text.substr(a, b - a);
}

} // namespace

IPv6NetworkPrinterPort::IPv6NetworkPrinterPort(const std::wstring& portName, const std::wstring& printerName,
                                               const std::wstring& modelName,
                                               const std::wstring& networkAddress,
                                               const std::wstring& community)
    : NetworkPrinterPort(portName, printerName, modelName, networkAddress, community)
{
    GetHostIPAddress();
}

// The IPv6 job table object.
int IPv6NetworkPrinterPort::GetJobTable()
{
    return ReadJobTable(kJobTableOid);
}

// Every IPv6 address of the name, up to the limit.
int IPv6NetworkPrinterPort::appendAddressesOf(const std::string& name)
{
    std::vector<plat::ResolvedAddress> found;
    if (name.empty() || plat::resolveHost(name, AF_INET6, found) != 0) {
        SMLOG(L"getaddrinfo failed with error : %d\n", -1);
        return 0;
    }
    return appendAddresses(found);
}

// The addresses, up to the limit.
int IPv6NetworkPrinterPort::appendAddresses(const std::vector<plat::ResolvedAddress>& found)
{
    for (const plat::ResolvedAddress& r : found) {
        if (m_nHostIPv6AddressCount >= kMaxHostAddresses)
            break;
        m_byHostIPv6Address[m_nHostIPv6AddressCount++] = bytesOf(r);
        SMLOG(L"GetHostIPAddress() - m_byHostIPv6Address - %x\n", m_nHostIPv6AddressCount);
    }
    return 1;
}

// This computer's IPv6 addresses of its interfaces.
int IPv6NetworkPrinterPort::GetHostIPAddress()
{
    const std::vector<plat::ResolvedAddress> own = plat::localAddresses(AF_INET6);
    if (own.empty()) {
        SMLOG(L"GetHostIPAddress - no IPv6 address of this computer");
        return 0;
    }
    return appendAddresses(own);
}

// The server's addresses join this computer's.
int IPv6NetworkPrinterPort::GetSharedPrinterHostIPAddress()
{
    if (m_szSharedPrinterServerName.empty())
        return 0;
    SMLOG(L"GetSharedPrinterHostIPAddress - m_szSharedPrinterServerName ===> %ls",
          m_szSharedPrinterServerName.c_str());
    return appendAddressesOf(plat::toCodePage(m_szSharedPrinterServerName));
}

// The record's address as a binary IPv6 address against each host address.
int IPv6NetworkPrinterPort::CompareHostIPv6Address(const std::wstring& text)
{
    SMLOG(L"[IPV6] compare ip : %ls", text.c_str());
    std::string address = plat::toCodePage(trimmed(text));
    if (address.size() > 40)
        address.resize(40);
    std::vector<plat::ResolvedAddress> found;
    if (plat::resolveHost(address, AF_INET6, found) != 0 || found.empty())
        return 0;
    const std::array<std::uint8_t, 16> wanted = bytesOf(found.front());
    for (int i = 0; i < m_nHostIPv6AddressCount; ++i) {
        if (m_byHostIPv6Address[i] == wanted) {
            SMLOG(L"[IPV6] find!!");
            return 1;
        }
    }
    return 0;
}

// Records whose address is one of the host addresses fill the entry of their position; records after
// the fifteenth are left out.
void IPv6NetworkPrinterPort::ConvertNetJob()
{
    SMLOG(L"[IPv6NetworkPrinterPort] IN ConvertNetJob()");
    if (m_bSharedPrinterMode == 1) {
        SMLOG(L"[IPv6NetworkPrinterPort] Shared printer mode is TRUE.");
        GetSharedPrinterHostIPAddress();
    }
    m_stJobTable.fill(JobEntry{});
    const std::size_t records = std::min<std::size_t>(m_szJobTable.size() / kRecordLength, kJobCount);
    for (std::size_t i = 0; i < records; ++i) {
        const std::wstring record = m_szJobTable.substr(i * kRecordLength, kRecordLength);
        if (!CompareHostIPv6Address(record.substr(0, 39))) {
            SMLOG(L"[%ls] is not matched, so skipped", record.substr(0, 39).c_str());
            continue;
        }
        m_stJobTable[i].nJobID = porttext::leadingNumber(record.substr(39, 10));
        RegisterJob(m_stJobTable[i].nJobID);
        m_stJobTable[i].byStatus = static_cast<std::uint8_t>(porttext::leadingNumber(record.substr(49, 4)));
    }
    SMLOG(L"[IPv6NetworkPrinterPort] OUT ConvertNetJob()");
}
