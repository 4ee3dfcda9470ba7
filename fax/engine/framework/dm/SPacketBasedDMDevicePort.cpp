// The packet-based device-manager port.
#include "dm/SPacketBasedDMDevicePort.h"

namespace VeltorFramework::Common::DM {

// The device-manager port over a copy of the description, in packets of 1024 bytes.
SPacketBasedDMDevicePort::SPacketBasedDMDevicePort(const SDMDeviceInfo& info) : info_(info), port_(info_)
{
    setInnerPort(&port_);
    setPacketSize(1024);
}

// Closes the port before its transport goes.
SPacketBasedDMDevicePort::~SPacketBasedDMDevicePort()
{
    close();
    setInnerPort(nullptr);
}

// Closes the port and has the description copy destroy it.
bool SPacketBasedDMDevicePort::release()
{
    bool closed = close();
    info_.destroyPort(this);
    return closed;
}

} // namespace VeltorFramework::Common::DM
