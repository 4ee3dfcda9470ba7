// The device-manager description.
#include "device/SDMDeviceInfo.h"

#include "device/ISDevicePort.h"

namespace VeltorFramework::Common::DM {

void SDMDeviceInfo::destroyPort(ISDevicePort* port) const
{
    delete port;
}

} // namespace VeltorFramework::Common::DM
