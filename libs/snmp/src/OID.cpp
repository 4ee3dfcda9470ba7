#include "snmp/OID.h"

#include <cstring>

namespace snmp {

// Builds an identifier from its text; an invalid text leaves it empty.
OID::OID(const char* text)
{
    setValue(text);
}

// Shares the other identifier's text when it is valid.
OID& OID::operator=(const OID& other)
{
    if (this != &other && isValidText(other.text_.c_str())) {
        text_ = other.text_;
        ber_ = other.ber_;
        berState_ = other.berState_;
    }
    return *this;
}

// Checks the dotted-decimal form.
bool OID::isValidText(const char* text)
{
    if (!text)
        return false;
    std::size_t n = std::strlen(text);
    if (n > 255)
        return false;
    if (n == 0)
        return true;
    bool digitBefore = false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digitBefore = true;
        } else if (c == '.' && digitBefore) {
            digitBefore = false;
        } else {
            return false;
        }
    }
    return digitBefore;
}

// -7 unless the stored text has the dotted-decimal form.
int OID::isValid() const
{
    return isValidText(text_.c_str()) ? 0 : SNMP_INVALID_OID;
}

// Stores a valid text; -7 and no change otherwise.
int OID::setValue(const char* text)
{
    if (!isValidText(text))
        return SNMP_INVALID_OID;
    text_.assign(text, std::strlen(text));
    berState_ = 0;
    return 0;
}

} // namespace snmp
