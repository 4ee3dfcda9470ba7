#include "SNMPWrapper.h"

#include "Tav_Helper.h"

#include "deviceio/SEndpoint.h"
#include "deviceio/SIPAddress.h"
#include "deviceio/SSNMPPDU.h"
#include "deviceio/SSNMPSession.h"
#include "deviceio/SSNMPv1SessionSettings.h"
#include "devicelist/NetworkAddress.h"

namespace PCScanConfig {

using namespace VeltorFramework::SNMPSDK2;
namespace NetSDK = VeltorFramework::NetSDK;

int SNMPWrapper::Initialize(const std::wstring& host)
{
    host_ = host;
    return 1;
}

// The status watches' community, read anew each time.
std::wstring SNMPWrapper::GetCommunityName()
{
    return Tav_Helper::LoadOemSnmpSettings();
}

bool SNMPWrapper::GetOID(const SSNMPOid& oid, SSNMPValue& value)
{
    // A device known by its host name is asked at the name's address.
    NetSDK::SIPAddress address;
    std::wstring resolved;
    if (!NetSDK::SIPAddress::FromString(host_, address) &&
        (FAILED(ResolveHostAddress(host_, resolved)) || !NetSDK::SIPAddress::FromString(resolved, address)))
        return false;
    std::wstring community = GetCommunityName();
    if (community.empty())
        community = L"public";
    SSNMPSession session;
    if (session.open(SSNMPv1SessionSettings(community, kTimeoutMs, kRetries), NetSDK::SEndpoint(address, 0),
                     NetSDK::SIPAddress(), false) != SSNMPSession::kOk)
        return false;
    SSNMPPDU request(SSNMPPDU::kGet);
    request.getVarBindList().append(oid, SSNMPValue());
    SSNMPPDU response;
    if (session.sendSync(request, response) != SSNMPSession::kOk || response.getErrorStatus() != 0 ||
        response.getVarBindList().empty())
        return false;
    value = response.getVarBindList()[0].value;
    return true;
}

bool SNMPWrapper::GetStatusFromDevice()
{
    SSNMPOid oid;
    SSNMPValue value;
    return SSNMPOid::FromString(kStatusOid, oid) && GetOID(oid, value) && value.isValid() &&
           !value.toByteRange().empty();
}

} // namespace PCScanConfig
