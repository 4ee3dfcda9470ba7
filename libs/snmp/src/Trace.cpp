#include "Trace.h"

#include <cstdarg>

namespace snmp::detail {

// Writes one formatted debug line (printf style).
void trace(const char* fmt, ...)
{
    (void)fmt;
}

} // namespace snmp::detail
