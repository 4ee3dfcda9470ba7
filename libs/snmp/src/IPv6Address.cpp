#include "snmp/IPv6Address.h"

#include <arpa/inet.h>
#include <cstring>
#include <string>

namespace snmp {

// Builds an address from its text; an invalid text leaves it empty.
IPv6Address::IPv6Address(const char* text)
{
    setValue(text);
}

// Copies the other's text when it is valid.
IPv6Address& IPv6Address::operator=(const IPv6Address& other)
{
    if (this != &other)
        setValue(other.text_.c_str());
    return *this;
}

// The text before the first % (at most 255 characters examined) must be an RFC 4291 address.
bool IPv6Address::isValidText(const char* text)
{
    if (!text)
        return false;
    std::size_t n = strnlen(text, 256);
    const char* pct = static_cast<const char*>(std::memchr(text, '%', n));
    if (pct)
        n = static_cast<std::size_t>(pct - text);
    if (n == 0 || n > 255)
        return false;
    std::string addr(text, n);
    in6_addr a;
    return inet_pton(AF_INET6, addr.c_str(), &a) == 1;
}

// Stores a valid text with its zone; -3 and no change otherwise.
int IPv6Address::setValue(const char* text)
{
    if (!isValidText(text))
        return SNMP_INVALID_IPADDRESS;
    text_ = text;
    return 0;
}

// -3 unless the stored text is a valid address.
int IPv6Address::isValid() const
{
    return isValidText(text_.c_str()) ? 0 : SNMP_INVALID_IPADDRESS;
}

} // namespace snmp
