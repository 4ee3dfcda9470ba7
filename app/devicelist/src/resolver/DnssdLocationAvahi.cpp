// The DNS-SD location of a WSD port through the Avahi daemon.
#include "devicelist/DnssdLocation.h"
#include "devicelist/DnssdServiceName.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>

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

} // namespace

// Asks the daemon, for at most five seconds; false when it is not running or nothing answers.
bool ResolveDnssdLocation(const std::wstring& uri, std::wstring& location)
{
    std::string name, type, domain;
    if (!DnssdServiceName::Split(uri, name, type, domain))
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
