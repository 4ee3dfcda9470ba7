// The USB device description.
#include "device/SUSBDeviceInfo.h"

#include "usb/SPacketBasedUSBDevicePort.h"

#include <new>

namespace VeltorFramework::Common::USB {

// A packet-based USB port over a copy of this description; null without memory.
ISDevicePort* SUSBDeviceInfo::createPort() const
{
    return new (std::nothrow) SPacketBasedUSBDevicePort(*this);
}

void SUSBDeviceInfo::destroyPort(ISDevicePort* port) const
{
    delete port;
}

void SUSBDeviceInfo::forgetFoundDevice()
{
    if (foundDevice)
        foundDevice->reset();
}

void SUSBDeviceInfo::setModelName(const wchar_t* name)
{
    forgetFoundDevice();
    ISIdDeviceInfo::setModelName(name);
}

void SUSBDeviceInfo::setModelName(const SWString& name)
{
    forgetFoundDevice();
    ISIdDeviceInfo::setModelName(name);
}

void SUSBDeviceInfo::setVendorId(std::uint16_t id)
{
    forgetFoundDevice();
    ISIdDeviceInfo::setVendorId(id);
}

void SUSBDeviceInfo::setProductId(std::uint16_t id)
{
    forgetFoundDevice();
    ISIdDeviceInfo::setProductId(id);
}

} // namespace VeltorFramework::Common::USB
