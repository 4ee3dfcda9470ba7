// The TCP device description and the ports it makes.
#include "device/STCPDeviceInfo.h"

#include "device/STCPDevicePort.h"

#include <new>

namespace VeltorFramework::Common::Net {

STCPDeviceInfo::STCPDeviceInfo(const wchar_t* address, std::uint16_t p)
{
    ipAddress.assign(address);
    port = p;
}

ISDevicePort* STCPDeviceInfo::createPort() const
{
    return new (std::nothrow) STCPDevicePort(*this);
}

void STCPDeviceInfo::destroyPort(ISDevicePort* port) const
{
    delete port;
}

} // namespace VeltorFramework::Common::Net
