#include "deviceio/SSNMP.h"

#include "deviceio/SSNMPSession.h"

namespace VeltorFramework::SNMPSDK {

using namespace VeltorFramework::SNMPSDK2;

// One get of every descriptor's object; the values by identifier text, in their descriptor's form.
bool SSNMP::requestSync(const std::wstring& host, const std::vector<SSNMPOidDesc>& descriptors,
                        SSNMPOidValueMap& results, std::uint32_t timeoutMs)
{
    if (descriptors.empty())
        return false;
    NetSDK::SIPAddress address;
    if (!NetSDK::SIPAddress::FromString(host, address))
        return false;
    SSNMPPDU request(SSNMPPDU::kGet);
    for (const SSNMPOidDesc& d : descriptors) {
        SSNMPOid oid;
        if (!SSNMPOid::FromString(d.getName(), oid))
            return false;
        request.getVarBindList().append(oid, SSNMPValue());
    }
    SSNMPSession session;
    if (session.open(SSNMPv1SessionSettings(community_.empty() ? L"public" : community_, timeoutMs, 1),
                     NetSDK::SEndpoint(address, 0), NetSDK::SIPAddress(), false) != SSNMPSession::kOk)
        return false;
    SSNMPPDU response;
    if (session.sendSync(request, response) != SSNMPSession::kOk || response.getErrorStatus() != 0 ||
        response.getVarBindList().size() != descriptors.size())
        return false;
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        const SSNMPOidDesc& d = descriptors[i];
        const SSNMPValue& v = response.getVarBindList()[i].value;
        SSNMPOidValue value(d);
        if (v.isValid()) {
            if (d.getKind() == SSNMPOidDesc::kBytes) {
                SByteRange r = v.toByteRange();
                value.setByteVal(r.data, r.length);
            } else if (d.getKind() == SSNMPOidDesc::kInteger) {
                value.setIntVal(v.toInt32());
            } else {
                value.setStrVal(v.toString());
            }
        }
        results[d.getName()] = value;
    }
    return true;
}

} // namespace VeltorFramework::SNMPSDK
