// The DNS-SD location of a WSD port through the Avahi daemon.
#include "devicelist/DnssdLocation.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <cups/http.h>

#include <chrono>
#include <string>

#include "plat/text.h"

namespace {

struct Outcome {
    bool done = false;
    bool found = false;
    std::string location;
};

// Takes the first answer: "http://" address ":" port "/" and the "rp" text record.
void onResolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                const char*, const char*, const char*, const char*, const AvahiAddress* address,
                std::uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags, void* data)
{
    auto* out = static_cast<Outcome*>(data);
    if (event == AVAHI_RESOLVER_FOUND && address != nullptr) {
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        avahi_address_snprint(text, sizeof text, address);
        const std::string host = address->proto == AVAHI_PROTO_INET6 ? "[" + std::string(text) + "]" : text;
        std::string path;
        if (AvahiStringList* rp = avahi_string_list_find(txt, "rp")) {
            char* key = nullptr;
            char* value = nullptr;
            if (avahi_string_list_get_pair(rp, &key, &value, nullptr) == 0 && value != nullptr)
                path = value;
            avahi_free(key);
            avahi_free(value);
        }
        out->location = "http://" + host + ":" + std::to_string(port) + "/" + path;
        out->found = true;
    }
    out->done = true;
    avahi_service_resolver_free(resolver);
}

// The instance name, service type and domain of "dnssd://<name>.<type>.<domain>/...".
bool splitServiceName(const std::wstring& uri, std::string& name, std::string& type, std::string& domain)
{
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, plat::toUtf8(uri).c_str(), scheme, sizeof scheme, user,
                        sizeof user, host, sizeof host, &port, resource,
                        sizeof resource) < HTTP_URI_STATUS_OK)
        return false;
    const std::string full = host;
    const std::size_t typeAt = full.find("._");
    if (typeAt == std::string::npos)
        return false;
    name = full.substr(0, typeAt);
    const std::size_t protoAt = full.find("._", typeAt + 2);
    if (protoAt == std::string::npos)
        return false;
    const std::size_t domainAt = full.find('.', protoAt + 2);
    type = full.substr(typeAt + 1, (domainAt == std::string::npos ? full.size() : domainAt) - typeAt - 1);
    domain = domainAt == std::string::npos ? "local" : full.substr(domainAt + 1);
    return !name.empty();
}

} // namespace

// Asks the daemon, for at most five seconds; false when it is not running or nothing answers.
bool ResolveDnssdLocation(const std::wstring& uri, std::wstring& location)
{
    std::string name, type, domain;
    if (!splitServiceName(uri, name, type, domain))
        return false;
    AvahiSimplePoll* poll = avahi_simple_poll_new();
    if (poll == nullptr)
        return false;
    int error = 0;
    AvahiClient* client =
        avahi_client_new(avahi_simple_poll_get(poll), AvahiClientFlags(0), nullptr, nullptr, &error);
    Outcome out;
    if (client != nullptr &&
        avahi_service_resolver_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, name.c_str(), type.c_str(),
                                   domain.c_str(), AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), onResolved,
                                   &out) != nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!out.done && std::chrono::steady_clock::now() < deadline)
            if (avahi_simple_poll_iterate(poll, 100) < 0)
                break;
    }
    if (client != nullptr)
        avahi_client_free(client);
    avahi_simple_poll_free(poll);
    if (out.found)
        location = plat::fromUtf8(out.location);
    return out.found;
}
