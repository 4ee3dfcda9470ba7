#include "statusmon/IPv4NetworkPrinterPort.h"

#include <netinet/in.h>

#include "PortText.h"
#include "UserLog.h"
#include "plat/localaddresses.h"
#include "plat/resolve.h"
#include "plat/text.h"

namespace {

constexpr const char* kJobTableOid = "1.3.6.1.4.1.236.11.5.1.12.14.1.0";
constexpr std::size_t kAddressField = 15;

} // namespace

IPv4NetworkPrinterPort::IPv4NetworkPrinterPort(const std::wstring& portName, const std::wstring& printerName,
                                               const std::wstring& modelName,
                                               const std::wstring& networkAddress,
                                               const std::wstring& community)
    : NetworkPrinterPort(portName, printerName, modelName, networkAddress, community)
{
    GetHostIPAddress();
}

// The IPv4 job table object.
int IPv4NetworkPrinterPort::GetJobTable()
{
    return ReadJobTable(kJobTableOid);
}

// The address in dotted form over 15 dots; any other character becomes a dot.
int IPv4NetworkPrinterPort::padAddress(const std::string& address)
{
    m_szHostIPAddress.assign(kAddressField, L'.');
    if (address.empty())
        return 0;
    const std::wstring dotted = plat::fromUtf8(address);
    for (std::size_t i = 0; i < kAddressField && i < dotted.size(); ++i)
        m_szHostIPAddress[i] =
            (dotted[i] >= L'0' && dotted[i] <= L'9') || dotted[i] == L'.' ? dotted[i] : L'.';
    return 1;
}

// The first IPv4 address of a name, padded.
int IPv4NetworkPrinterPort::paddedAddressOf(const std::string& name)
{
    std::vector<plat::ResolvedAddress> found;
    if (name.empty() || plat::resolveHost(name, AF_INET, found) != 0 || found.empty())
        return padAddress({});
    return padAddress(found.front().text);
}

// This computer's first IPv4 address of its interfaces, padded.
int IPv4NetworkPrinterPort::GetHostIPAddress()
{
    return padAddress(plat::firstLocalIPv4());
}

// The print server's first IPv4 address in place of this computer's.
int IPv4NetworkPrinterPort::GetSharedPrinterHostIPAddress()
{
    m_szHostIPAddress.assign(kAddressField, L'.');
    if (m_szSharedPrinterServerName.empty())
        return 0;
    return paddedAddressOf(plat::toCodePage(m_szSharedPrinterServerName));
}

// Records whose address field begins with the own address fill the entry of their position; the
// table holds 15 entries, so records after the fifteenth are left out.
void IPv4NetworkPrinterPort::ConvertNetJob()
{
    SMLOG(L"[IPv4NetworkPrinterPort] IN ConvertNetJob()");
    if (m_bSharedPrinterMode == 1) {
        SMLOG(L"[IPv4NetworkPrinterPort] Shared printer mode is TRUE.");
        GetSharedPrinterHostIPAddress();
    }
    m_stJobTable.fill(JobEntry{});
    const std::size_t length = m_szHostIPAddress.size();
    const std::size_t records = std::min<std::size_t>(m_szJobTable.size() / kRecordLength, kJobCount);
    for (std::size_t i = 0; i < records; ++i) {
        const std::wstring record = m_szJobTable.substr(i * kRecordLength, kRecordLength);
        if (record.compare(0, length, m_szHostIPAddress) != 0) {
            SMLOG(L"[%ls]!=[%ls] no match, so skipped", record.substr(0, kAddressField).c_str(),
                  m_szHostIPAddress.c_str());
            continue;
        }
        SMLOG(L"Matched");
        m_stJobTable[i].nJobID = porttext::leadingNumber(record.substr(15, 10));
        RegisterJob(m_stJobTable[i].nJobID);
        m_stJobTable[i].byStatus = static_cast<std::uint8_t>(porttext::leadingNumber(record.substr(25, 4)));
    }
    SMLOG(L"[IO Module] OUT ConvertNetJob()");
}
