#include "snmp/Integer.h"

#include <cstdio>

namespace snmp {

// Builds an integer holding the value.
Integer::Integer(int value) : value_(value) {}

// Copies the other's value.
Integer& Integer::operator=(const Integer& other)
{
    value_ = other.value_;
    return *this;
}

// Formats the value with %d into the object's buffer.
const char* Integer::toString() const
{
    std::snprintf(text_, sizeof text_, "%d", value_);
    return text_;
}

// Stores any signed 32-bit value.
int Integer::setValue(int value)
{
    value_ = value;
    return 0;
}

} // namespace snmp
