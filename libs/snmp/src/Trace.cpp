#include "Trace.h"

#include "plat/trace.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace snmp::detail {

namespace {

// -1: no decision taken on this thread; 0 or 1: whether lines go.
thread_local int t_decided = -1;

} // namespace

bool tracing()
{
    return t_decided < 0 ? plat::tracing() : t_decided == 1;
}

TraceDecision::TraceDecision() : previous_(t_decided)
{
    t_decided = plat::tracing() ? 1 : 0;
}

TraceDecision::~TraceDecision()
{
    t_decided = previous_;
}

// Writes one formatted debug line (printf style) to the trace sink; formats nothing when no one
// listens.
void trace(const char* fmt, ...)
{
    if (!tracing())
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
