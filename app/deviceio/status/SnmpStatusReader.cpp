#include "SnmpStatusReader.h"

#include "plat/text.h"
#include "snmp/OID.h"
#include "snmp/OctetString.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"
#include "snmp/VarBind.h"

namespace {

constexpr std::size_t kCommunityLimit = 100;

// The value of one hexadecimal digit; 0 for any other character.
int digit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return 0;
}

} // namespace

// A target with the library's defaults until Configure, and the manager of every get.
SnmpStatusReader::SnmpStatusReader() : target_(new snmp::Target()), manager_(std::make_unique<snmp::SNMPManager>())
{
}

// Releases the target.
SnmpStatusReader::~SnmpStatusReader()
{
    delete target_;
}

// The record's IPv6 or IPv4 address, the stored community and the short time-out.
void SnmpStatusReader::Configure(const DeviceData& record, const std::wstring& community)
{
    const std::wstring& address = record.isipv6 ? record.ipv6absoluteaddr : record.ipaddress;
    // The same device again keeps its resolved address.
    if (configured_ && address == address_ && community == community_)
        return;
    target_->setAgentAddress(plat::toCodePage(address).c_str());
    std::string community8 = plat::toCodePage(community.empty() ? L"public" : community);
    if (community8.size() > kCommunityLimit)
        community8.resize(kCommunityLimit);
    target_->setReadCommunity(community8.c_str());
    address_ = address;
    community_ = community;
    configured_ = true;
    target_->setTimeout(1);
    target_->setRetryCount(2);
}

// The status object's hexadecimal text turned into bytes.
std::int32_t SnmpStatusReader::ReadNetworkStatus(std::uint8_t (&status)[8])
{
    std::wstring text;
    if (GetOid(kStatusOid, text) < 0)
        return kNotAvailable;
    HexTextToBytes(text, status);
    return 0;
}

// One get request; the value must be an octet string with a non-empty text.
std::int32_t SnmpStatusReader::GetOid(const std::string& oid, std::wstring& text)
{
    snmp::VarBind bind;
    snmp::OID id(oid.c_str());
    bind.setOID(id);
    snmp::ReqRespPDU pdu;
    pdu.setVarBindList(&bind, 1);
    if (manager_->get(pdu, *target_) != 0 || pdu.getVarBindCount() < 1)
        return kNotAvailable;
    const snmp::SNMPDataType* value = pdu.getVarBind(0).getValue();
    if (!value || value->getDataType() != snmp::SNMP_DT_OCTETSTRING)
        return kNotAvailable;
    const auto* octets = static_cast<const snmp::OctetString*>(value);
    const char* raw = oid == kStatusOid ? octets->toHexString() : octets->toString();
    std::string narrow = raw ? raw : "";
    if (narrow.empty())
        return kFail;
    text = plat::fromUtf8(narrow);
    return 0;
}

// Byte i from the digits at 2i and 2i+1.
void SnmpStatusReader::HexTextToBytes(const std::wstring& text, std::uint8_t (&bytes)[8])
{
    for (std::size_t i = 0; i < 8; ++i) {
        int hi = 2 * i < text.size() ? digit(text[2 * i]) : 0;
        int lo = 2 * i + 1 < text.size() ? digit(text[2 * i + 1]) : 0;
        bytes[i] = static_cast<std::uint8_t>(16 * hi + lo);
    }
}
