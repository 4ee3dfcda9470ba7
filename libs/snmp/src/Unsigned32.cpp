#include "snmp/Unsigned32.h"

#include <cstdio>

namespace snmp {

// Formats the value with %u into the object's buffer.
const char* Unsigned32::toString() const
{
    std::snprintf(text_, sizeof text_, "%u", value_);
    return text_;
}

} // namespace snmp
