#include "devicelist/NetworkAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>

#include "devicelist/HostIPv4Addresses.h"
#include "plat/resolve.h"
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
    plat::ResolveQuery q;
    q.family = AF_INET;
    q.socketType = SOCK_STREAM;
    std::vector<plat::ResolvedAddress> list;
    if (plat::resolveHost(name, q, list) != 0 || list.empty())
        return false;
    out = reinterpret_cast<const sockaddr_in&>(list.front().address).sin_addr;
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
        if (name.empty() || name.find(L'\0') != std::wstring::npos)
            return E_FAIL;
        if (!lookUpName(plat::toUtf8(name), a))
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

// This computer's IPv4 addresses from its interfaces (a host-name lookup can give a loopback alias).
HRESULT GetLocalIPv4Addresses(std::vector<std::wstring>& addresses)
{
    return GetHostIPv4Addresses(L"this computer", addresses);
}

// Whether the text is dotted IPv4 text of four numbers below 256.
bool IsValidIPv4Text(const std::wstring& text, bool noLeadingZero)
{
    if (text.size() < 7 || text.size() > 15)
        return false;
    if (noLeadingZero && text[0] == L'0')
        return false;
    int digits = 0;
    int dots = 0;
    int value = 0;
    for (wchar_t ch : text) {
        if (ch >= L'0' && ch <= L'9' && digits < 3) {
            value = value * 10 + (ch - L'0');
            ++digits;
        } else if (ch == L'.' && digits > 0) {
            if (value > 255)
                return false;
            digits = 0;
            value = 0;
            ++dots;
        } else {
            return false;
        }
    }
    return digits > 0 && dots == 3 && value <= 255;
}

namespace {

// Whether a zone index holds only interface-name characters.
bool isZoneText(std::wstring_view zone)
{
    if (zone.empty() || zone.size() > 15)
        return false;
    for (wchar_t ch : zone)
        if (!(std::iswalnum(static_cast<wint_t>(ch)) && ch < 0x80) && ch != L'-' && ch != L'_' && ch != L'.')
            return false;
    return true;
}

} // namespace

// Whether the text is an IPv6 address as the C library reads one, with an optional zone index.
bool IsIPv6Text(const std::wstring& text)
{
    std::wstring address = text;
    std::size_t percent = text.find(L'%');
    if (percent != std::wstring::npos) {
        if (!isZoneText(std::wstring_view(text).substr(percent + 1)))
            return false;
        address = text.substr(0, percent);
    }
    if (address.size() < 2 || address.size() > 45)
        return false;
    for (wchar_t ch : address)
        if (ch >= 0x80 || ch == 0)
            return false;
    in6_addr a{};
    return inet_pton(AF_INET6, plat::toUtf8(address).c_str(), &a) == 1;
}

// Whether the text begins with the link-local prefix "fe80".
bool IsLinkLocalIPv6(const std::wstring& text)
{
    return plat::toLowerAscii(text.substr(0, 4)) == L"fe80";
}

// Keeps the first non-empty part of the text between "%" characters.
bool StripZoneIndex(std::wstring& text)
{
    if (text.find(L'%') == std::wstring::npos)
        return true;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(L'%', start);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > start) {
            text = text.substr(start, end - start);
            return true;
        }
        start = end + 1;
    }
    text.clear();
    return true;
}

namespace {

// The dot-separated non-empty parts of a text.
std::vector<std::wstring> dottedParts(const std::wstring& text)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(L'.', start);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A number read as the C library reads a leading decimal number, kept within int.
int leadingNumber(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - L'0'), 0x7fffffffLL);
    return static_cast<int>(negative ? -value : value);
}

// Dotted "%d.%d.%d.%d" text of four numbers.
std::wstring dottedText(const int (&n)[4])
{
    return std::to_wstring(n[0]) + L"." + std::to_wstring(n[1]) + L"." + std::to_wstring(n[2]) + L"." +
           std::to_wstring(n[3]);
}

// The texts of one validator.
struct AddressTexts {
    bool emptyIsValid;
    const wchar_t* format;
    const wchar_t* loopback;
    const wchar_t* firstPrefix;
    const wchar_t* lastPrefix;
};

// The shared checks of the five validators.
bool validateAddress(const std::wstring& address, std::wstring& message, const AddressTexts& t)
{
    if (address.empty() && t.emptyIsValid)
        return true;
    std::vector<std::wstring> parts = dottedParts(address);
    if (!IsValidIPv4Text(address, false) || parts.size() != 4) {
        message = t.format;
        return false;
    }
    int first = leadingNumber(parts[0]);
    if (first < 1 || first > 223) {
        message = std::wstring(t.firstPrefix) + L"; " + parts[0] + L" ;" +
                  L"are not valid.Please specify a value between 1 and 223.";
        return false;
    }
    if (first == 127) {
        message = t.loopback;
        return false;
    }
    int last = leadingNumber(parts[3]);
    if (last < 1 || last > 254) {
        message = std::wstring(t.lastPrefix) + L"; " + parts[3] + L" ;" +
                  L"are not valid.Please specify a value between 1 and 254.";
        return false;
    }
    return true;
}

// Reads two dotted texts into numbers; false when either is not four parts.
bool parseBoth(const std::wstring& x, const std::wstring& y, int (&a)[4], int (&b)[4])
{
    return ParseIPv4Octets(x, a[0], a[1], a[2], a[3]) && ParseIPv4Octets(y, b[0], b[1], b[2], b[3]);
}

// The same dotted address, the numbers compared rather than the texts.
bool sameAddress(const std::wstring& x, const std::wstring& y)
{
    int a[4];
    int b[4];
    if (parseBoth(x, y, a, b))
        return dottedText(a) == dottedText(b);
    return plat::toLowerAscii(x) == plat::toLowerAscii(y);
}

} // namespace

// Four dotted numbers; true when the text has four non-empty parts.
bool ParseIPv4Octets(const std::wstring& text, int& a, int& b, int& c, int& d)
{
    std::vector<std::wstring> parts = dottedParts(text);
    int n[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < parts.size() && i < 4; ++i)
        n[i] = leadingNumber(parts[i]);
    a = n[0];
    b = n[1];
    c = n[2];
    d = n[3];
    return parts.size() == 4;
}

// The device address: must be given.
bool ValidateIPAddress(const std::wstring& address, std::wstring& message)
{
    static const AddressTexts t{
        false, L"The IP address must consist of 4 numbers from 0 to 255,separated by periods.",
        L"IP addresses starting with 127 are not valid because they are reserved for loopback "
        L"addresses.Please specify some other valid value between 1 and 223.",
        L"IP address starting with", L"IP address ending with"};
    return validateAddress(address, message, t);
}

// The Wi-Fi address: must be given.
bool ValidateWifiIPAddress(const std::wstring& address, std::wstring& message)
{
    static const AddressTexts t{
        false, L"The Wifi IP address must consist of 4 numbers from 0 to 255,separated by periods.",
        L"The Wifi IP address starting with 127 are not valid because they are reserved for loopback "
        L"addresses.Please specify some other valid value between 1 and 223.",
        L"The Wifi IP address starting with", L"The Wifi IP address ending with"};
    return validateAddress(address, message, t);
}

// The primary DNS server: may be empty.
bool ValidatePrimaryDNS(const std::wstring& address, std::wstring& message)
{
    static const AddressTexts t{
        true, L"The Primary DNS Server must consist of 4 numbers from 0 to 255,separated by periods.",
        L"Primary DNS Server addresses starting with 127 are not valid because they are reserved for "
        L"loopback addresses.Please specify some other valid value between 1 and 223.",
        L"Primary DNS Server address starting with", L"Primary DNS Server address ending with"};
    return validateAddress(address, message, t);
}

// The secondary DNS server: may be empty.
bool ValidateSecondaryDNS(const std::wstring& address, std::wstring& message)
{
    static const AddressTexts t{
        true, L"The Secondary DNS Server must consist of 4 numbers from 0 to 255,separated by periods.",
        L"Secondary DNS Server addresses starting with 127 are not valid because they are reserved for "
        L"loopback addresses.Please specify some other valid value between 1 and 223.",
        L"Secondary DNS Server address starting with", L"Secondary DNS Server address ending with"};
    return validateAddress(address, message, t);
}

// The default gateway: must be given.
bool ValidateGateway(const std::wstring& address, std::wstring& message)
{
    static const AddressTexts t{
        false, L"The Gateway address must consist of 4 numbers from 0 to 255,separated by periods.",
        L"Gateway addresses starting with 127 are not valid because they are reserved for loopback "
        L"addresses.Please specify some other valid value between 1 and 223.",
        L"Gateway address starting with", L"Gateway address ending with"};
    return validateAddress(address, message, t);
}

// A byte of a contiguous mask: ones from the top, then zeros.
bool IsMaskOctet(int number)
{
    if (number < 0 || number > 255)
        return false;
    unsigned inverted = ~static_cast<unsigned>(number) & 0xffu;
    return (inverted & (inverted + 1)) == 0;
}

// A contiguous mask of 1 to 30 bits (narrower masks leave no host addresses).
bool ValidateSubnetMask(const std::wstring& mask, std::wstring& message)
{
    int n[4];
    if (!IsValidIPv4Text(mask, false) || !ParseIPv4Octets(mask, n[0], n[1], n[2], n[3])) {
        message = L"The subnet mask must consist of 4 numbers from 0 to 255,separated by periods.";
        return false;
    }
    std::uint32_t bits = (static_cast<std::uint32_t>(n[0]) << 24) | (static_cast<std::uint32_t>(n[1]) << 16) |
                         (static_cast<std::uint32_t>(n[2]) << 8) | static_cast<std::uint32_t>(n[3]);
    std::uint32_t hosts = ~bits;
    bool contiguous = (hosts & (hosts + 1)) == 0;
    if (!contiguous || bits == 0 || hosts < 3) {
        message = L"Invalid subnet mask";
        return false;
    }
    return true;
}

// The address ANDed with the mask.
bool GetNetworkAddress(const std::wstring& address, const std::wstring& mask, std::wstring& result)
{
    int a[4];
    int m[4];
    if (!parseBoth(address, mask, a, m))
        return false;
    int n[4];
    for (int i = 0; i < 4; ++i)
        n[i] = a[i] & m[i];
    result = dottedText(n);
    return true;
}

// The network ORed with the mask's host bits.
bool GetBroadcastAddress(const std::wstring& mask, const std::wstring& network, std::wstring& result)
{
    int m[4];
    int w[4];
    if (!parseBoth(mask, network, m, w))
        return false;
    int n[4];
    for (int i = 0; i < 4; ++i)
        n[i] = ((255 - m[i]) | w[i]) & 0xff;
    result = dottedText(n);
    return true;
}

// Refuses the subnet's network and broadcast addresses as a device address.
bool CheckAddressMaskCombination(const std::wstring& address, const std::wstring& mask, std::wstring& message)
{
    std::wstring network;
    std::wstring broadcast;
    GetNetworkAddress(address, mask, network);
    GetBroadcastAddress(mask, network, broadcast);
    if (sameAddress(address, network) || sameAddress(address, broadcast)) {
        message =
            L"The combination of IP address and subnet mask is invalid.Please enter a valid combination of "
            L"IP address and subnet mask.";
        return false;
    }
    message.clear();
    return true;
}

// Whether the gateway's network equals the address's under the mask.
bool CheckGatewaySegment(const std::wstring& address, const std::wstring& gateway, const std::wstring& mask,
                         std::wstring& message)
{
    std::wstring own;
    std::wstring other;
    GetNetworkAddress(address, mask, own);
    GetNetworkAddress(gateway, mask, other);
    if (plat::toLowerAscii(own) != plat::toLowerAscii(other)) {
        message =
            L"The gateway is not on the same network segment that is defined by IP address and subnet mask. "
            L"Do you want to continue?";
        return false;
    }
    message.clear();
    return true;
}

// Address, gateway, mask and combination in turn; the gateway's segment only asks.
bool ValidateIPSettings(const std::wstring& address, const std::wstring& mask, const std::wstring& gateway,
                        std::wstring& message, bool& askToContinue)
{
    askToContinue = false;
    if (!ValidateIPAddress(address, message) || !ValidateGateway(gateway, message) ||
        !ValidateSubnetMask(mask, message) || !CheckAddressMaskCombination(address, mask, message))
        return false;
    if (CheckGatewaySegment(address, gateway, mask, message))
        return true;
    askToContinue = true;
    return false;
}
