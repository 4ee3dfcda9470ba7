// The fax server's word on a device job's state, as the tray and the journal read it.
#pragma once

#include <cstdint>

namespace faxutil {

// A job's state: its low byte the device's code, bit 0x100 set while the server will try it again.
inline constexpr std::uint32_t kJobStateChecking = 23;
inline constexpr std::uint32_t kJobStateFailed = 25; // also a device result of no state of its own
inline constexpr std::uint32_t kJobStateStopped = 27;
inline constexpr std::uint32_t kJobStateRetry = 0x100;

// 1 final (stopped, or done other than checking), 0x100 to be tried again, 0 still being checked.
// Its low byte tells whether the state is final.
std::uint32_t ClassifyJobStatus(std::uint32_t state);

} // namespace faxutil
