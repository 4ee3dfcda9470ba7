#include "snmp/PhysAddress.h"

#include "HexText.h"

namespace snmp {

// Builds an address from 12 hex digits; an invalid text leaves it empty.
PhysAddress::PhysAddress(const char* text)
{
    setValue(text);
}

// Copies the other's text when it is valid.
PhysAddress& PhysAddress::operator=(const PhysAddress& other)
{
    if (this != &other)
        setValue(other.text_.c_str());
    return *this;
}

// Stores exactly 12 hex digits; -11 and no change otherwise.
int PhysAddress::setValue(const char* text)
{
    if (!isHexDigits(text, 12))
        return SNMP_INVALID_PHYSADDRESS;
    text_ = text;
    return 0;
}

// -11 unless the stored text is 12 hex digits.
int PhysAddress::isValid() const
{
    return isHexDigits(text_.c_str(), 12) ? 0 : SNMP_INVALID_PHYSADDRESS;
}

} // namespace snmp
