// IoDirect's factory.
#include "DmDevicePort.h"

#include <new>

// A new device-manager port; one whose library did not load is returned too, detached.
TWAINIO_PORT_EXPORT DevicePort* CreateDevicePort()
{
    return new (std::nothrow) DmDevicePort;
}
