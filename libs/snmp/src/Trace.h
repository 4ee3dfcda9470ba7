// The library's debug output.
#pragma once

namespace snmp::detail {

// Writes one formatted debug line (printf style).
[[gnu::format(printf, 1, 2)]] void trace(const char* fmt, ...);

// Whether trace lines are written now.
bool tracing();

// While it lives, the calling thread's trace lines go or are dropped as the trace settings stood
// when it was made: one look at them for a whole request.
class TraceDecision {
public:
    TraceDecision();
    ~TraceDecision();
    TraceDecision(const TraceDecision&) = delete;
    TraceDecision& operator=(const TraceDecision&) = delete;

private:
    int previous_;
};

} // namespace snmp::detail
