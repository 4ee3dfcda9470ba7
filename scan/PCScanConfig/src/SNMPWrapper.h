// The configuration server's SNMP question: whether a device answers its status word, one SNMP v1
// Get with the product's read community.
#pragma once

#include "deviceio/SSNMPOid.h"
#include "deviceio/SSNMPValue.h"

#include <string>

namespace PCScanConfig {

class SNMPWrapper {
public:
    SNMPWrapper() = default;

    // Keeps the device's address or host name; always 1.
    int Initialize(const std::wstring& host);
    // The product's read community from the user's registry key the OEM names; "" when none.
    static std::wstring GetCommunityName();
    // One Get of the object from the device (a host name is resolved first); false when the
    // address is unusable, nothing answers, or the answer carries an error or no value.
    bool GetOID(const VeltorFramework::SNMPSDK2::SSNMPOid& oid, VeltorFramework::SNMPSDK2::SSNMPValue& value);
    // True when the device answers its status word with a value of at least one byte.
    bool GetStatusFromDevice();

    static constexpr const wchar_t* kStatusOid = L"1.3.6.1.4.1.236.11.5.1.1.9.15.0";
    // Time-out of each try and the retries after it.
    static constexpr std::uint32_t kTimeoutMs = 1000;
    static constexpr std::uint32_t kRetries = 1;

private:
    std::wstring host_;
};

} // namespace PCScanConfig
