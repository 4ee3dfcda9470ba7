#include "snmp/IPAddress.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace snmp {

// Builds an address from its text; an invalid text leaves it empty.
IPAddress::IPAddress(const char* text)
{
    setValue(text);
}

// Copies the other's text when it is valid.
IPAddress& IPAddress::operator=(const IPAddress& other)
{
    if (this != &other)
        setValue(other.text_.c_str());
    return *this;
}

// Four dotted parts of 1 to 3 decimal digits, each at most 255, at most 15 characters.
bool IPAddress::isValidText(const char* text)
{
    if (!text || std::strlen(text) > 15)
        return false;
    int parts = 0, digits = 0, value = 0;
    for (const char* p = text;; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (++digits > 3)
                return false;
            value = value * 10 + (*p - '0');
        } else if (*p == '.' || *p == '\0') {
            if (digits == 0 || value > 255)
                return false;
            ++parts;
            digits = value = 0;
            if (*p == '\0')
                break;
        } else {
            return false;
        }
    }
    return parts == 4;
}

// Stores a valid text; -3 and no change otherwise.
int IPAddress::setValue(const char* text)
{
    if (!isValidText(text))
        return SNMP_INVALID_IPADDRESS;
    text_ = text;
    return 0;
}

// -3 unless the stored text is a valid address.
int IPAddress::isValid() const
{
    return isValidText(text_.c_str()) ? 0 : SNMP_INVALID_IPADDRESS;
}

// The four parts as lower-case hex, two digits each; empty for an invalid address.
const char* IPAddress::toHexString() const
{
    hex_[0] = '\0';
    unsigned a, b, c, d;
    if (isValid() == 0 && std::sscanf(text_.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) == 4)
        std::snprintf(hex_, sizeof hex_, "%02x%02x%02x%02x", a, b, c, d);
    return hex_;
}

} // namespace snmp
