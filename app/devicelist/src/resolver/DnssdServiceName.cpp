#include "devicelist/DnssdServiceName.h"

#include "plat/text.h"

#include <cups/http.h>

// The host part, decoded, cut at "._" into instance name and type, the rest the domain.
bool DnssdServiceName::Split(const std::wstring& uri, std::string& name, std::string& type,
                             std::string& domain)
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

// The instance name of a URI that splits; empty otherwise.
std::wstring DnssdServiceName::InstanceName(const std::wstring& uri)
{
    std::string name, type, domain;
    return Split(uri, name, type, domain) ? plat::fromUtf8(name) : std::wstring();
}
