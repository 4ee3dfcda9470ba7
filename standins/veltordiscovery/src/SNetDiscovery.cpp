#include "veltor/SNetDiscovery.h"

#include <algorithm>
#include <cstdio>

#include "deviceio/SEndpoint.h"
#include "deviceio/SIPAddress.h"
#include "deviceio/SSNMPPDU.h"
#include "deviceio/SSNMPSession.h"
#include "plat/text.h"
#include "veltor/DeviceIdFields.h"

using namespace VeltorFramework::SNMPSDK2;

namespace VeltorFramework::DiscoverySDK {

namespace {

// One get of one object; true with the value's bytes when the agent answered it.
bool getBytes(SSNMPSession& session, const wchar_t* oidText, std::string& bytes)
{
    SSNMPOid oid;
    if (!SSNMPOid::FromString(oidText, oid))
        return false;
    SSNMPPDU request(SSNMPPDU::kGet);
    request.getVarBindList().append(oid, SSNMPValue());
    SSNMPPDU response;
    if (session.sendSync(request, response) != SSNMPSession::kOk || response.getErrorStatus() != 0 ||
        response.getVarBindList().empty())
        return false;
    const SSNMPValue& value = response.getVarBindList()[0].value;
    if (!value.isValid())
        return false;
    SByteRange range = value.toByteRange();
    bytes.assign(reinterpret_cast<const char*>(range.data), range.length);
    return true;
}

// Bytes as hexadecimal pairs with a blank between them.
std::wstring macText(const std::string& bytes)
{
    std::wstring text;
    for (unsigned char c : bytes) {
        wchar_t pair[4];
        std::swprintf(pair, 4, L"%02X", c);
        if (!text.empty())
            text += L' ';
        text += pair;
    }
    return text;
}

// 8-bit text as it came, each byte one character.
std::wstring byteText(const std::string& bytes)
{
    std::wstring text;
    for (unsigned char c : bytes)
        if (c != 0)
            text += static_cast<wchar_t>(c);
    return text;
}

} // namespace

// The identifier first; only a full query goes on to the serial number and the MAC address.
bool SNetDiscovery::findDeviceByIP(const std::wstring& address, SNetDeviceInfo& info, int depth)
{
    NetSDK::SIPAddress device;
    if (address.empty() || !NetSDK::SIPAddress::FromString(address, device))
        return false;
    const std::uint32_t readMs = std::max<std::uint32_t>(info.getReadTimeout(), 1);
    const std::uint32_t tries = std::max<std::uint32_t>(info.getTimeout() / readMs, 1);
    SSNMPSession session;
    if (session.open(SSNMPv1SessionSettings(community_, readMs, tries - 1), NetSDK::SEndpoint(device, 0),
                     NetSDK::SIPAddress(), false) != SSNMPSession::kOk)
        return false;
    std::string id;
    if (!getBytes(session, kDeviceIdOid, id) || id.empty())
        return false;
    if (depth < kFullQuery)
        return true;
    std::string serial, mac;
    getBytes(session, kSerialOid, serial);
    getBytes(session, kMacOid, mac);
    const std::wstring deviceId = byteText(id);
    info.setFound(deviceIdField(deviceId, L"MFG", L"MANUFACTURER"), deviceIdField(deviceId, L"MDL", L"MODEL"),
                  byteText(serial), deviceId, macText(mac));
    return true;
}

} // namespace VeltorFramework::DiscoverySDK
