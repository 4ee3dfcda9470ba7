// Host names and address texts to endpoints: numbers without a look-up, names through the suite's
// one resolver, answers ordered IPv4 first and without duplicates.
#pragma once

#include "net/SEndpoint.h"
#include "net/SNetRes.h"

#include <vector>

namespace VeltorFramework::NetSDK {

struct SResolvedEntry {
    SEndpoint endpoint;
    int protocol = 0; // 0 any, 1 TCP, 2 UDP
};

class SResolver {
public:
    enum Protocol { Any = 0, TCP = 1, UDP = 2 };
    explicit SResolver(SNet::Family family = SNet::IPv4, bool familyRestricted = false, int protocol = Any)
        : family_(family), familyRestricted_(familyRestricted), protocol_(protocol)
    {
    }

    // Clears `list` and fills it with the host's endpoints (port 0).
    SNetRes resolve(const wchar_t* host, std::vector<SResolvedEntry>& list) const;
    // The first endpoint of resolve's list.
    SNetRes resolveFirst(const wchar_t* host, SEndpoint& endpoint) const;

private:
    SNet::Family family_;
    bool familyRestricted_;
    int protocol_;
};

} // namespace VeltorFramework::NetSDK
