// IoNet's factory.
#include "CNetworkPort.h"

#include <new>

// A new network port with no connection.
TWAINIO_PORT_EXPORT DevicePort* CreateDevicePort()
{
    return new (std::nothrow) CNetworkPort;
}
