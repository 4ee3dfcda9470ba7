// The device-manager description.
#include "device/SDMDeviceInfo.h"

#include "dm/SPacketBasedDMDevicePort.h"

#include <new>

namespace VeltorFramework::Common::DM {

// A packet-based device-manager port over a copy of this description; null without memory.
ISDevicePort* SDMDeviceInfo::createPort() const
{
    return new (std::nothrow) SPacketBasedDMDevicePort(*this);
}

void SDMDeviceInfo::destroyPort(ISDevicePort* port) const
{
    delete port;
}

} // namespace VeltorFramework::Common::DM
