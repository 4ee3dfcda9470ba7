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
std::wstring IPv4NetworkPrinterPort::PaddedField(const std::string& address)
{
    std::wstring field(kAddressField, L'.');
    const std::wstring dotted = plat::fromUtf8(address);
    for (std::size_t i = 0; i < kAddressField && i < dotted.size(); ++i)
        field[i] = (dotted[i] >= L'0' && dotted[i] <= L'9') || dotted[i] == L'.' ? dotted[i] : L'.';
    return field;
}

// The addresses' fields, the first one shown; 15 dots and 0 for none.
int IPv4NetworkPrinterPort::takeAddresses(const std::vector<plat::ResolvedAddress>& addresses)
{
    m_hostFields.clear();
    for (const plat::ResolvedAddress& a : addresses)
        if (!a.text.empty())
            m_hostFields.push_back(PaddedField(a.text));
    m_szHostIPAddress = m_hostFields.empty() ? std::wstring(kAddressField, L'.') : m_hostFields.front();
    return m_hostFields.empty() ? 0 : 1;
}

// Every IPv4 address of this computer's interfaces, padded.
int IPv4NetworkPrinterPort::GetHostIPAddress()
{
    return takeAddresses(plat::localAddresses(AF_INET));
}

// The print server's first IPv4 address in place of this computer's.
int IPv4NetworkPrinterPort::GetSharedPrinterHostIPAddress()
{
    std::vector<plat::ResolvedAddress> found;
    const std::string name = plat::toCodePage(m_szSharedPrinterServerName);
    if (name.empty() || plat::resolveHost(name, AF_INET, found) != 0 || found.empty())
        return takeAddresses({});
    return takeAddresses({found.front()});
}

// Whether a record's address field is one of the own addresses.
bool IPv4NetworkPrinterPort::isOwnRecord(const std::wstring& record) const
{
    for (const std::wstring& field : m_hostFields)
        if (record.compare(0, field.size(), field) == 0)
            return true;
    return false;
}

// Records whose address field is one of the own addresses fill the entry of their position; the
// table holds 15 entries, so records after the fifteenth are left out.
void IPv4NetworkPrinterPort::ConvertNetJob()
{
    SMLOG(L"[IPv4NetworkPrinterPort] IN ConvertNetJob()");
    if (m_bSharedPrinterMode == 1) {
        SMLOG(L"[IPv4NetworkPrinterPort] Shared printer mode is TRUE.");
        GetSharedPrinterHostIPAddress();
    }
    m_stJobTable.fill(JobEntry{});
    const std::size_t records = std::min<std::size_t>(m_szJobTable.size() / kRecordLength, kJobCount);
    for (std::size_t i = 0; i < records; ++i) {
        const std::wstring record = m_szJobTable.substr(i * kRecordLength, kRecordLength);
        if (!isOwnRecord(record)) {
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
