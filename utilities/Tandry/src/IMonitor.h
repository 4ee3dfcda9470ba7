// A monitor of the spooler companion's status callback: told the upper 16 bits of the device-task
// server's status.
#pragma once

#include <cstdint>

namespace tandry {

class IMonitor {
public:
    // Acts on the code; the answer is not read.
    virtual int Notify(std::uint16_t code) = 0;
    virtual ~IMonitor() = default;
};

} // namespace tandry
