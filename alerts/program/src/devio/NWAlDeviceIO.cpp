#include "alertcore/NWAlDeviceIO.h"

#include "alertcore/PowerSaveHelper.h"
#include "plat/text.h"
#include "plat/types.h"
#include "snmp/OctetString.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/VarBind.h"

namespace Alert {

namespace {
constexpr std::size_t kMaxCommunityBytes = 260;
} // namespace

// The record, the target and the community of the user's store.
long NWAlDeviceIO::Initialize(const DEV_INFO& device)
{
    device_ = device;
    target_.setAgentAddress(plat::toCodePage(device.ipAddress).c_str());
    target_.setTimeout(1);
    target_.setRetryCount(1);
    std::wstring community = ReadSnmpCommunityName();
    if (community.empty())
        community = L"public";
    std::string narrow = plat::toCodePage(community);
    if (narrow.size() > kMaxCommunityBytes)
        narrow.resize(kMaxCommunityBytes);
    target_.setReadCommunity(narrow.c_str());
    return 0;
}

// One get or get-next; the answer's text by its type.
long NWAlDeviceIO::Ask(const std::string& oid, bool next, std::wstring& value)
{
    snmp::VarBind bind{snmp::OID(oid.c_str())};
    snmp::ReqRespPDU pdu;
    pdu.setVarBindList(&bind, 1);
    int rc = next ? manager_.getNext(pdu, target_) : manager_.get(pdu, target_);
    if (rc != 0 || pdu.getErrorStatus() != 0 || pdu.getVarBindCount() < 1)
        return kDeviceFailure;
    const snmp::SNMPDataType* v = pdu.getVarBind(0).getValue();
    if (v == nullptr)
        return kDeviceFailure;
    switch (v->getDataType()) {
    case snmp::SNMP_DT_OCTETSTRING: {
        const auto* s = static_cast<const snmp::OctetString*>(v);
        if (!next && (oid == kStatusOid || oid == kJobTableOid)) {
            const char* hex = s->toHexString();
            value = hex != nullptr ? plat::fromUtf8(hex) : std::wstring();
        } else {
            value = plat::fromCodePage(s->getValue());
        }
        return !next && value.empty() ? E_FAIL : 0;
    }
    case snmp::SNMP_DT_TIMETICKS:
        if (next) {
            value = plat::fromUtf8(v->toString());
            return 0;
        }
        return kDeviceFailure;
    default:
        return kDeviceFailure;
    }
}

// SNMP get.
long NWAlDeviceIO::GetOIDVal(const std::string& oid, std::wstring& value)
{
    return Ask(oid, false, value);
}

// SNMP get-next.
long NWAlDeviceIO::GetNext(const std::string& oid, std::wstring& value)
{
    return Ask(oid, true, value);
}

} // namespace Alert
