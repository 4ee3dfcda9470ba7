// A TCP device description and the ports it creates.
#include "deviceio/STCPDeviceInfo.h"

#include "deviceio/STCPDevicePort.h"

namespace VeltorFramework::Common::Net {

// Keeps the address text and port number.
STCPDeviceInfo::STCPDeviceInfo(const std::wstring& address, uint16_t port) : address_(address), port_(port) {}

// A new, unopened port to this device.
ISDevicePort* STCPDeviceInfo::CreatePort()
{
    return new STCPDevicePort(*this);
}

// Destroys a port this description created.
void STCPDeviceInfo::DestroyPort(ISDevicePort* port)
{
    delete port;
}

} // namespace VeltorFramework::Common::Net
