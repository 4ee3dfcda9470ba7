#include "deviceio/SNMPWrapper.h"

#include <unistd.h>

#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "deviceio/SEndpoint.h"
#include "deviceio/SSNMPSession.h"
#include "devicelist/HostIPv4Addresses.h"
#include "devicelist/PrinterInfo.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "uimanager/IUIManagerServices.h"

using namespace VeltorFramework;
using namespace VeltorFramework::SNMPSDK2;

namespace {

// The read community, "public" when none is configured.
std::wstring communityOrDefault(const std::wstring& configured)
{
    return configured.empty() ? std::wstring(L"public") : configured;
}

// The address a device-list entry is reached by.
const std::wstring& entryAddress(const PrinterInfo& entry)
{
    return entry.isipv6 ? entry.ipv6absoluteaddr : entry.ipaddress;
}

} // namespace

SNMPWrapper::SNMPWrapper() = default;
SNMPWrapper::~SNMPWrapper() = default;

// Takes the address and collects this computer's IPv4 addresses.
int SNMPWrapper::SetDevice(const std::wstring& address)
{
    m_deviceAddress = address;
    m_localAddresses.clear();
    char name[1024] = {};
    gethostname(name, sizeof name - 1);
    GetHostIPv4Addresses(plat::fromUtf8(name), m_localAddresses);
    return 1;
}

// The read community the UI manager holds for the current user; empty when none is configured.
std::wstring SNMPWrapper::GetCommunityName()
{
    return IUIManagerServices::Instance()->GetSnmpCommunity();
}

// The request time-out: the selected device's record time-out, 1000 ms when it states none.
std::uint32_t SNMPWrapper::requestTimeout() const
{
    std::uint32_t timeout = 1000;
    DeviceData record;
    if (IUIManagerServices::Instance()->GetSelectedDevice(record) == 1 && record.devicecaps.timeoutms > 0)
        timeout = record.devicecaps.timeoutms;
    return timeout;
}

// Reads one object, a status read of the selected device from the device list within a second.
int SNMPWrapper::GetOID(const SSNMPOid& oid, SSNMPValue& value)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"SNMPWrapper::GetOID()");
    const std::wstring text = oid.toString();
    PrinterInfo selected;
    int valid = 0;
    IUIManagerServices* ui = IUIManagerServices::Instance();
    ui->GetSelectedPrinter(selected, valid);
    const bool isSelected = valid && !m_deviceAddress.empty() && m_deviceAddress == entryAddress(selected);
    const bool isStatus = text == kStatusOid;

    if (isSelected && isStatus && selected.statusfetchtick != 0 &&
        static_cast<std::uint32_t>(plat::tickCount() - selected.statusfetchtick) < kStatusShortcutMs) {
        value = SSNMPValue::FromBitString(selected.rawstatus, sizeof selected.rawstatus);
        return 1;
    }

    const std::uint32_t timeout = requestTimeout();
    NetSDK::SIPAddress device;
    if (!NetSDK::SIPAddress::FromString(m_deviceAddress, device)) {
        ft.Log(L"[ERROR] SNMPWrapper::GetOID, cannot convert ip address " + m_deviceAddress);
        return 0;
    }
    SSNMPSession session;
    if (session.open(SSNMPv1SessionSettings(communityOrDefault(GetCommunityName()), timeout, 1),
                     NetSDK::SEndpoint(device, 0), NetSDK::SIPAddress(), false) != SSNMPSession::kOk) {
        ft.Log(L"[ERROR] SNMPWrapper::GetOID, cannot open SNMP session" + m_deviceAddress);
        return 0;
    }
    SSNMPPDU request(SSNMPPDU::kGet);
    request.getVarBindList().append(oid, SSNMPValue());
    SSNMPPDU response;
    if (session.sendSync(request, response) != SSNMPSession::kOk) {
        ft.Log(L"[ERROR] SNMPWrapper::GetOID, sendSync error" + m_deviceAddress);
        return 0;
    }
    if (response.getErrorStatus() != 0) {
        ft.LogReturnValue(L"[ERROR] SNMPWrapper::GetOID, response status: " +
                          std::to_wstring(response.getErrorStatus()));
        return 0;
    }
    if (response.getVarBindList().empty()) {
        ft.Log(L"[ERROR] SNMPWrapper::GetOID, response with no data" + m_deviceAddress);
        return 0;
    }
    value = response.getVarBindList()[0].value;
    ft.LogReturnValue(L"[INFO] SNMPWrapper::GetOID values  " + text + value.toString());

    // Only a status read of the selected device refreshes its fetch time, and with the bytes read,
    // so the shortcut never serves bytes older than the time says.
    if (isSelected && isStatus) {
        selected.statusfetchtick = plat::tickCount();
        if (selected.statusfetchtick == 0)
            selected.statusfetchtick = 1;
        SByteRange bytes = value.toByteRange();
        for (std::size_t i = 0; i < sizeof selected.rawstatus; ++i)
            selected.rawstatus[i] = i < bytes.length ? bytes.data[i] : 0;
        ui->UpdateStatusFetchTiming(selected);
        ui->AssignSelectedPrinter(selected);
    }
    return 1;
}

// One get-next through a local address.
bool SNMPWrapper::tryGetNext(const std::wstring& oidText, const SSNMPPDU& request, SSNMPPDU& response,
                             const SSNMPv1SessionSettings& settings, const NetSDK::SIPAddress& device,
                             const NetSDK::SIPAddress& local, bool& opened)
{
    plat::trace(L"\n[WEX_PER] " + oidText + L" start query");
    SSNMPSession session;
    opened = session.open(settings, NetSDK::SEndpoint(device, 0), local, false) == SSNMPSession::kOk;
    bool ok = opened && session.sendSync(request, response) == SSNMPSession::kOk;
    plat::trace(L"\n[WEX_PER] " + oidText + L" end query");
    return ok;
}

// A try through one local address; when its session cannot be opened, once more through the
// unspecified one. False when that cannot be opened either.
bool SNMPWrapper::tryWithFallback(const std::wstring& oidText, const SSNMPPDU& request, SSNMPPDU& response,
                                  const SSNMPv1SessionSettings& settings, const NetSDK::SIPAddress& device,
                                  const std::wstring& local, const std::wstring& namedLocal,
                                  FunctionTrace& ft, bool& succeeded)
{
    NetSDK::SIPAddress from;
    if (!NetSDK::SIPAddress::FromString(local, from)) {
        ft.Log(L"[ERROR] SNMPWrapper::GetNextOID, cannot convert ip address " + m_deviceAddress);
        succeeded = false;
        return false;
    }
    bool opened = false;
    succeeded = tryGetNext(oidText, request, response, settings, device, from, opened);
    if (opened)
        return true;
    ft.Log(L"[ERROR] SNMPWrapper::GetNextOID, cannot open SNMP session" + m_deviceAddress);
    ft.Log(L"[ERROR] SNMPWrapper::GetNextOID, cannot open SNMP session, Local Addr:" + namedLocal);
    succeeded = tryGetNext(oidText, request, response, settings, device, NetSDK::SIPAddress(), opened);
    if (opened)
        return true;
    ft.Log(L"[ERROR] SNMPWrapper::GetNextOID, cannot open SNMP session, Failed with Default");
    return false;
}

// Steps to the next object, trying the remembered local address first, then each one in turn.
int SNMPWrapper::GetNextOID(const std::wstring& oid, SSNMPPDU& response, int* deviceAnswers)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"SNMPWrapper::GetNextOID()");
    const std::uint32_t timeout = requestTimeout();
    SSNMPOid parsed;
    SSNMPOid::FromString(oid, parsed);
    SSNMPPDU request(SSNMPPDU::kGetNext);
    request.getVarBindList().append(parsed, SSNMPValue());
    const SSNMPv1SessionSettings settings(communityOrDefault(GetCommunityName()), timeout, 1);
    NetSDK::SIPAddress device;
    if (!NetSDK::SIPAddress::FromString(m_deviceAddress, device)) {
        ft.Log(L"[ERROR] SNMPWrapper::GetNextOID, cannot convert ip address " + m_deviceAddress);
        return 0;
    }
    if (parsed.empty())
        return 0;

    bool succeeded = false;
    if (m_localAddresses.size() == 1) {
        if (!tryWithFallback(oid, request, response, settings, device, m_localAddresses[0],
                             m_localAddresses[0], ft, succeeded))
            return 0;
    } else {
        if (!m_lastGoodLocalAddress.empty()) {
            const std::wstring named = m_localAddresses.empty() ? std::wstring() : m_localAddresses[0];
            if (!tryWithFallback(oid, request, response, settings, device, m_lastGoodLocalAddress, named, ft,
                                 succeeded))
                return 0;
        }
        // A local address whose session cannot be opened gives way to the next one.
        for (std::size_t i = 0; !succeeded && i < m_localAddresses.size(); ++i) {
            NetSDK::SIPAddress from;
            if (!NetSDK::SIPAddress::FromString(m_localAddresses[i], from)) {
                ft.Log(L"[ERROR] SNMPWrapper::GetNextOID, cannot convert ip address " + m_deviceAddress);
                continue;
            }
            bool opened = false;
            succeeded = tryGetNext(oid, request, response, settings, device, from, opened);
            if (!opened) {
                ft.Log(L"[ERROR] SNMPWrapper::GetNextOID, cannot open SNMP session" + m_deviceAddress);
                continue;
            }
            if (succeeded)
                m_lastGoodLocalAddress = m_localAddresses[i];
        }
    }
    if (!succeeded) {
        if (deviceAnswers)
            *deviceAnswers = GetStatusFromDevice();
        return 0;
    }
    return 1;
}

// Whether the device answers its status object with a non-empty value.
int SNMPWrapper::GetStatusFromDevice()
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"SNMPSimpleWrapper::GetStatusFromDevice()");
    SSNMPOid status;
    SSNMPOid::FromString(kStatusOid, status);
    SSNMPValue value;
    if (GetOID(status, value) == 1 && value.isValid() && !value.toByteRange().empty())
        return 1;
    ft.Log(L"'Device with IP " + m_deviceAddress + L" is DISCONNECTED'.");
    return 0;
}
