// The description of one device (USB, TCP, ...) that creates the ports reaching it.
#pragma once

#include "deviceio/ISDevicePort.h"

namespace VeltorFramework::Common {

class ISDeviceInfo {
public:
    virtual ~ISDeviceInfo() = default;
    // A new port to the device, owned by the caller until its releasePort.
    virtual ISDevicePort* CreatePort() = 0;
    // Destroys a port this description created.
    virtual void DestroyPort(ISDevicePort* port) = 0;
};

} // namespace VeltorFramework::Common
