#include "devicelist/NetworkAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cwctype>

#include "plat/text.h"

namespace {

// Dotted text of an IPv4 address.
std::wstring dotted(const in_addr& a)
{
    char buf[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &a, buf, sizeof buf) == nullptr)
        return std::wstring();
    return plat::fromUtf8(buf);
}

// The first IPv4 address registered for a host name.
bool lookUpName(const std::string& name, in_addr& out)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || list == nullptr)
        return false;
    out = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
    freeaddrinfo(list);
    return true;
}

} // namespace

// Resolves a host name or dotted IPv4 text to dotted IPv4 text.
HRESULT ResolveHostAddress(const std::wstring& host, std::wstring& address)
{
    if (host.empty())
        return E_FAIL;
    in_addr a{};
    if (std::iswalpha(static_cast<wint_t>(host[0]))) {
        std::wstring name = host;
        if (name.back() == L'\n')
            name.pop_back();
        if (name.empty() || name.find(L'\0') != std::wstring::npos || !lookUpName(plat::toUtf8(name), a))
            return E_FAIL;
    } else {
        // A numeric address names itself: it is converted, not looked up in reverse.
        std::string text = plat::toUtf8(host);
        if (text.find('\0') != std::string::npos || inet_aton(text.c_str(), &a) == 0)
            return E_FAIL;
    }
    std::wstring result = dotted(a);
    if (result.empty())
        return E_FAIL;
    address = result;
    return S_OK;
}
