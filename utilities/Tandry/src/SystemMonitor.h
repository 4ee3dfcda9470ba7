// The status callback's monitors: made for one status, told its upper 16 bits, then dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "IMonitor.h"

namespace tandry {

class SystemMonitor {
public:
    // One registration monitor.
    SystemMonitor();
    // Each monitor, in order.
    void Notify(std::uint16_t code);

private:
    std::vector<std::unique_ptr<IMonitor>> monitors_;
};

} // namespace tandry
