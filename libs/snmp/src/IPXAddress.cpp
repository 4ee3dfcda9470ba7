#include "snmp/IPXAddress.h"

#include "HexText.h"

namespace snmp {

// Builds an address from 20 hex digits; an invalid text leaves it empty.
IPXAddress::IPXAddress(const char* text)
{
    setValue(text);
}

// Builds an address from a network and a node number; invalid parts leave it empty.
IPXAddress::IPXAddress(const char* network, const char* node)
{
    setValue(network, node);
}

// Copies the other's text when it is valid.
IPXAddress& IPXAddress::operator=(const IPXAddress& other)
{
    if (this != &other)
        setValue(other.text_.c_str());
    return *this;
}

// Stores exactly 20 hex digits; -5 and no change otherwise.
int IPXAddress::setValue(const char* text)
{
    if (!isHexDigits(text, 20))
        return SNMP_INVALID_IPXADDRESS;
    text_ = text;
    return 0;
}

// Stores 8 hex digits of network followed by 12 of node; -5 and no change otherwise.
int IPXAddress::setValue(const char* network, const char* node)
{
    if (!isHexDigits(network, 8) || !isHexDigits(node, 12))
        return SNMP_INVALID_IPXADDRESS;
    text_ = std::string(network) + node;
    return 0;
}

// -5 unless the stored text is 20 hex digits.
int IPXAddress::isValid() const
{
    return isHexDigits(text_.c_str(), 20) ? 0 : SNMP_INVALID_IPXADDRESS;
}

} // namespace snmp
