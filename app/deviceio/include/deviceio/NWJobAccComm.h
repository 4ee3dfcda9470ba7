// Job accounting of a network device: whether it is on (SNMP), and a user's login with its quotas
// (raw TCP port 9100).
#pragma once

#include "common/DeviceData.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

class NWJobAccComm {
public:
    // Entry number (0 to 7) -> (quota, 0xFFFFFFFF for unlimited; count used).
    using QuotaEntries = std::map<int, std::pair<uint32_t, uint32_t>>;
    // One value per job mode.
    using Group = std::array<uint32_t, 6>;

    // The job-accounting object; INTEGER 2 means on.
    static constexpr const char* kJobAccountingOid = "1.3.6.1.4.1.236.11.5.11.81.3.2.14.0";
    static constexpr uint16_t kPort = 9100;
    static constexpr std::size_t kRequestLength = 193;
    static constexpr std::size_t kUserIdField = 32;
    static constexpr std::size_t kPasswordField = 128;
    // The longest reply body taken from a device; a longer announcement fails the login.
    static constexpr uint32_t kMaxBodyLength = 4096;

    NWJobAccComm();

    // Logs the user in on the device's port 9100; 1 when accepted and the quota table was read, else
    // 0. `refusalCode` is written only when the device refused the login.
    int LogInJobAccounting(const DeviceData& device, const char* userId, const char* password,
                           int* refusalCode);
    // Reads the `received` bytes of a login reply body: 1 with the quota table read when the login was
    // accepted, else 0 and, when the device refused it, the refusal code.
    int ReadReplyBody(const uint8_t* body, std::size_t received, int* refusalCode);
    // 1 when the device at the address reports job accounting switched on, else 0.
    int ReadAccountingOid(const std::wstring& address);

    // What the last successful login read.
    const QuotaEntries& quotaEntries() const { return quota_; }
    const Group& firstGroup() const { return group1_; }
    const Group& secondGroup() const { return group2_; }

private:
    // Reads the quota table and both groups out of an accepted reply body of at least 80 bytes.
    void readQuotaTable(const uint8_t* body);

    QuotaEntries quota_;
    Group group1_{};
    Group group2_{};
};
