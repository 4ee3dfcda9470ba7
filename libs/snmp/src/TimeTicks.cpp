#include "snmp/TimeTicks.h"

#include <cstdio>
#include <cstring>

namespace snmp {

// Days, hours, minutes and seconds of the value, each only when not zero.
const char* TimeTicks::toFormattedString() const
{
    unsigned v = getValue();
    unsigned parts[4] = {v / 8640000u, v / 360000u % 24u, v / 6000u % 60u, v / 100u % 60u};
    static const char* const formats[4] = {"%u Days ", "%u Hours ", "%u Minutes ", "%u Seconds"};
    std::size_t used = 0;
    formatted_[0] = '\0';
    for (int i = 0; i < 4; ++i) {
        if (parts[i] == 0)
            continue;
        int n = std::snprintf(formatted_ + used, sizeof formatted_ - used, formats[i], parts[i]);
        if (n > 0)
            used += static_cast<std::size_t>(n);
    }
    return formatted_;
}

} // namespace snmp
