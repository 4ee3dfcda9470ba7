// A device reached over TCP: its port is an STCPDevicePort over a copy of this description.
#pragma once

#include "device/SNetDeviceInfo.h"

namespace VeltorFramework::Common::Net {

class STCPDeviceInfo : public SNetDeviceInfo {
public:
    STCPDeviceInfo() = default;
    STCPDeviceInfo(const wchar_t* address, std::uint16_t port);
    explicit STCPDeviceInfo(const SNetDeviceInfo& info) : SNetDeviceInfo(info) {}

    ISDevicePort* createPort() const override;
    void destroyPort(ISDevicePort* port) const override;
};

} // namespace VeltorFramework::Common::Net
