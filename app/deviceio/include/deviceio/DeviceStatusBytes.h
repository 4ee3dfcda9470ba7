// The 8-byte device status: byte 0 the level bits (0x04 error, 0x02 warning, 0x01 information),
// bytes 1 to 7 as the device's status-monitor document defines them.
#pragma once

#include <array>
#include <cstdint>

using DeviceStatusBytes = std::array<std::uint8_t, 8>;
