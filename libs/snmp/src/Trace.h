// The library's debug output.
#pragma once

namespace snmp::detail {

// Writes one formatted debug line (printf style).
[[gnu::format(printf, 1, 2)]] void trace(const char* fmt, ...);

} // namespace snmp::detail
