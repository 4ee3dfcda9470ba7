// The USB device description.
#include "device/SUSBDeviceInfo.h"

#include "device/ISDevicePort.h"

namespace VeltorFramework::Common::USB {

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
