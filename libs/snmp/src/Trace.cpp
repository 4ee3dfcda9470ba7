#include "Trace.h"

#include "plat/trace.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace snmp::detail {

// Writes one formatted debug line (printf style) to the trace sink; formats nothing when no one
// listens.
void trace(const char* fmt, ...)
{
    if (!plat::tracing())
        return;
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    plat::trace(std::string_view(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n)
                                                                               : sizeof buf - 1));
}

} // namespace snmp::detail
