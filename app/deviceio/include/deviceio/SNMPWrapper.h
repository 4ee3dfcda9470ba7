// The main application's SNMP client for one network device: get, get-next through a chosen local
// address, the status probe, typed reads and subtree walks. Each request opens and closes its own
// session; only the local address that last worked carries over.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "deviceio/SIPAddress.h"
#include "deviceio/SSNMPOid.h"
#include "deviceio/SSNMPOidDesc.h"
#include "deviceio/SSNMPOidValue.h"
#include "deviceio/SSNMPPDU.h"
#include "deviceio/SSNMPValue.h"
#include "deviceio/SSNMPv1SessionSettings.h"

class FunctionTrace;

// Read values by identifier text.
using OidValueMap = std::map<std::wstring, VeltorFramework::SNMPSDK::SSNMPOidValue>;

class SNMPWrapper {
public:
    // The device status object: 8 status bytes.
    static constexpr const wchar_t* kStatusOid = L"1.3.6.1.4.1.236.11.5.1.1.9.15.0";
    // A status read within this many milliseconds of the last one is answered from the device list.
    static constexpr std::uint32_t kStatusShortcutMs = 1000;
    // A walk ends after this many steps whatever the agent answers.
    static constexpr int kMaxWalkSteps = 10000;

    SNMPWrapper();
    ~SNMPWrapper();

    // Takes the device's address text and collects this computer's IPv4 addresses; always 1.
    int SetDevice(const std::wstring& address);
    // The configured read community; empty when none is configured.
    std::wstring GetCommunityName();
    // Reads one object; 1 with `value` set, or 0 with `value` unchanged.
    int GetOID(const VeltorFramework::SNMPSDK2::SSNMPOid& oid, VeltorFramework::SNMPSDK2::SSNMPValue& value);
    // Steps to the object after `oid`; 1 with the answer in `response`, else 0 and `deviceAnswers`
    // set to whether the device still answers its status object.
    int GetNextOID(const std::wstring& oid, VeltorFramework::SNMPSDK2::SSNMPPDU& response,
                   int* deviceAnswers);
    // 1 when the device answers its status object with a non-empty value, else 0.
    int GetStatusFromDevice();

    // Reads the first descriptor's object in its kind into `values`; 1 when a valid value was stored.
    int GetOIDs(const std::vector<VeltorFramework::SNMPSDK::SSNMPOidDesc>& descriptors, OidValueMap& values);
    // Appends the bindings below `root` to `collected`, in the device's order.
    int Walk(const std::wstring& root, VeltorFramework::SNMPSDK2::SSNMPPDU& collected, int* deviceAnswers,
             std::wstring prefix);
    // Walks and stores every binding of a known type in `values`.
    int WalkAndCollect(const std::wstring& root, OidValueMap& values, int* deviceAnswers,
                       std::wstring prefix);
    // An empty prefix becomes the root's last arc with its "."; always 1.
    int MakeSubtreePrefix(const std::wstring& root, std::wstring& prefix);
    // 1 when `current` lies below `root`, else 0.
    int IsInSubtree(const std::wstring& root, const std::wstring& current, const std::wstring& prefix);

private:
    // The get-next time-out: 1000 ms, or what the selected device's record states.
    std::uint32_t requestTimeout() const;
    // One get-next through a local address; `opened` tells whether its session opened.
    bool tryGetNext(const std::wstring& oidText, const VeltorFramework::SNMPSDK2::SSNMPPDU& request,
                    VeltorFramework::SNMPSDK2::SSNMPPDU& response,
                    const VeltorFramework::SNMPSDK2::SSNMPv1SessionSettings& settings,
                    const VeltorFramework::NetSDK::SIPAddress& device,
                    const VeltorFramework::NetSDK::SIPAddress& local, bool& opened);
    // A try through one local address with the fallback to the unspecified one; false when even
    // that session cannot be opened (`succeeded` tells whether the get-next was answered).
    bool tryWithFallback(const std::wstring& oidText, const VeltorFramework::SNMPSDK2::SSNMPPDU& request,
                         VeltorFramework::SNMPSDK2::SSNMPPDU& response,
                         const VeltorFramework::SNMPSDK2::SSNMPv1SessionSettings& settings,
                         const VeltorFramework::NetSDK::SIPAddress& device, const std::wstring& local,
                         const std::wstring& namedLocal, FunctionTrace& ft, bool& succeeded);

    std::wstring m_deviceAddress;
    std::wstring m_lastGoodLocalAddress;
    std::vector<std::wstring> m_localAddresses;
};

// The status probe runs on the wrapper itself.
using SNMPSimpleWrapper = SNMPWrapper;
