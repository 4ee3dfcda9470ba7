// What an SNMP version 1 session sends with: read community, time-out per try and retry count.
#pragma once

#include <cstdint>
#include <string>

namespace VeltorFramework::SNMPSDK2 {

class SSNMPv1SessionSettings {
public:
    SSNMPv1SessionSettings(std::wstring community, std::uint32_t timeoutMs, std::uint32_t retries)
        : community_(std::move(community)), timeoutMs_(timeoutMs), retries_(retries)
    {
    }
    const std::wstring& community() const { return community_; }
    std::uint32_t timeoutMs() const { return timeoutMs_; }
    std::uint32_t retries() const { return retries_; }

private:
    std::wstring community_;
    std::uint32_t timeoutMs_;
    std::uint32_t retries_;
};

} // namespace VeltorFramework::SNMPSDK2
