// One network read of a device's 8 status bytes: an SNMP get of the status object. A reader keeps
// its SNMP manager, and with it the manager's transports, from one get to the next.
#pragma once

#include "common/DeviceData.h"

#include <cstdint>
#include <memory>
#include <string>

namespace snmp {
class SNMPManager;
class Target;
}

class SnmpStatusReader {
public:
    static constexpr const char* kStatusOid = "1.3.6.1.4.1.236.11.5.1.1.9.15.0";
    static constexpr std::int32_t kNotAvailable = static_cast<std::int32_t>(0x8000065Bu);
    static constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);

    SnmpStatusReader();
    ~SnmpStatusReader();
    SnmpStatusReader(const SnmpStatusReader&) = delete;
    SnmpStatusReader& operator=(const SnmpStatusReader&) = delete;

    // Sets the agent address, the read community ("public" when empty), 1 s and 2 retries.
    void Configure(const DeviceData& record, const std::wstring& community);
    // Fills the 8 bytes from the status object; kNotAvailable (bytes unchanged) when the get fails.
    std::int32_t ReadNetworkStatus(std::uint8_t (&status)[8]);
    // One get of the object as text: hexadecimal for the status object, plain otherwise.
    std::int32_t GetOid(const std::string& oid, std::wstring& text);

    // Eight bytes from pairs of hexadecimal digits; missing or foreign digits count as 0.
    static void HexTextToBytes(const std::wstring& text, std::uint8_t (&bytes)[8]);

private:
    snmp::Target* target_;
    std::unique_ptr<snmp::SNMPManager> manager_;
    // What the target was last configured with.
    bool configured_ = false;
    std::wstring address_;
    std::wstring community_;
};
