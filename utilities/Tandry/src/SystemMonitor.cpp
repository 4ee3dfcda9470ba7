#include "SystemMonitor.h"

#include "RegistrationMonitor.h"

namespace tandry {

// The scan-to-PC and fax-to-PC registration monitor.
SystemMonitor::SystemMonitor()
{
    monitors_.push_back(std::make_unique<ScanToPCMonitor>());
}

// The code to every monitor.
void SystemMonitor::Notify(std::uint16_t code)
{
    for (const auto& m : monitors_)
        m->Notify(code);
}

} // namespace tandry
