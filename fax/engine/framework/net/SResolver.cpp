// Name resolution for the framework.
#include "net/SResolver.h"

#include "core/SLogger.h"

#include "plat/resolve.h"
#include "plat/text.h"

#include <map>
#include <string>

#include <netdb.h>

namespace VeltorFramework::NetSDK {
namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_NET_SDK");
}

SNetRes resolveError(int code)
{
    switch (code) {
    case EAI_BADFLAGS:
        return MISUSE;
    case EAI_SOCKTYPE:
    case EAI_FAMILY:
        return NOT_SUPPORTED;
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_SERVICE:
        return ADDRESS_ERROR;
    default:
        return UNKNOWN;
    }
}

} // namespace

SNetRes SResolver::resolve(const wchar_t* host, std::vector<SResolvedEntry>& list) const
{
    list.clear();
    if (!host || !host[0]) {
        log().print(L"[ERROR] NET ResolveInternal: either host_name or service_name must be specified");
        return MISUSE;
    }
    SIPAddress numeric;
    bool isNumber = false;
    if (SIPAddress::FromString(host, numeric))
        isNumber = !familyRestricted_ || numeric.family() == family_;
    if (isNumber) {
        list.push_back({SEndpoint(numeric, 0), protocol_});
        return SUCCESS;
    }

    plat::ResolveQuery query;
    if (familyRestricted_)
        query.family = family_ == SNet::IPv6 ? AF_INET6 : AF_INET;
    query.socketType = protocol_ == TCP ? SOCK_STREAM : protocol_ == UDP ? SOCK_DGRAM : 0;
    bool lossy = false;
    std::string name = plat::toCodePage(host, plat::systemCodePage(), &lossy);
    std::vector<plat::ResolvedAddress> answers;
    int code = lossy ? EAI_NONAME : plat::resolveHost(name, query, answers);
    if (code != 0) {
        log().print(L"[ERROR] NET ResolveInternal: getaddrinfo error: %d", code);
        return resolveError(code);
    }
    int answerProtocol = protocol_;
    std::map<SEndpoint, int> found;
    for (const auto& a : answers) {
        SEndpoint ep;
        if (!SEndpoint::fromRaw(reinterpret_cast<const sockaddr*>(&a.address), a.length, ep))
            continue;
        auto [at, fresh] = found.emplace(ep, answerProtocol);
        if (!fresh && protocol_ == Any && at->second != answerProtocol)
            at->second = Any;
    }
    for (const auto& [ep, protocol] : found)
        list.push_back({ep, protocol});
    return list.empty() ? ADDRESS_ERROR : SUCCESS;
}

SNetRes SResolver::resolveFirst(const wchar_t* host, SEndpoint& endpoint) const
{
    std::vector<SResolvedEntry> list;
    SNetRes r = resolve(host, list);
    if (r == SUCCESS)
        endpoint = list.front().endpoint;
    return r;
}

} // namespace VeltorFramework::NetSDK
