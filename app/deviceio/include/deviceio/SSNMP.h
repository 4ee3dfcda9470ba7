// The simple SNMP requester: one get of several objects from one agent, values by identifier text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deviceio/SSNMPOidDesc.h"
#include "deviceio/SSNMPOidValue.h"

namespace VeltorFramework::SNMPSDK {

class SSNMP {
public:
    explicit SSNMP(std::wstring community) : community_(std::move(community)) {}

    // Asks the agent at the address literal for the objects in one get request (one retry); true
    // when it answered without error, each result then stored under its identifier text in the
    // form its descriptor asks. Nothing is stored on failure.
    bool requestSync(const std::wstring& host, const std::vector<SSNMPOidDesc>& descriptors,
                     SSNMPOidValueMap& results, std::uint32_t timeoutMs);

private:
    std::wstring community_;
};

} // namespace VeltorFramework::SNMPSDK
