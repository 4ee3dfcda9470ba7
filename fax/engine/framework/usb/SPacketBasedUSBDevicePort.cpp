// The packet-based USB port.
#include "usb/SPacketBasedUSBDevicePort.h"

namespace VeltorFramework::Common::USB {

// The USB port over a copy of the description, in packets of 1024 bytes.
SPacketBasedUSBDevicePort::SPacketBasedUSBDevicePort(const SUSBDeviceInfo& info)
    : info_(info), port_(info_, info_.getPortMode(), info_.getFoundDevice())
{
    setInnerPort(&port_);
    setPacketSize(1024);
}

// Closes the port before its transport goes.
SPacketBasedUSBDevicePort::~SPacketBasedUSBDevicePort()
{
    close();
    setInnerPort(nullptr);
}

// Closes the port and has the description copy destroy it.
bool SPacketBasedUSBDevicePort::release()
{
    bool closed = close();
    info_.destroyPort(this);
    return closed;
}

} // namespace VeltorFramework::Common::USB
