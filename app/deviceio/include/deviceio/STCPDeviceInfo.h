// A device reached over TCP: its address text and port number.
#pragma once

#include "deviceio/ISDeviceInfo.h"

#include <cstdint>
#include <string>

namespace VeltorFramework::Common::Net {

class STCPDeviceInfo : public ISDeviceInfo {
public:
    STCPDeviceInfo() = default;
    STCPDeviceInfo(const std::wstring& address, uint16_t port);

    const std::wstring& getAddress() const { return address_; }
    uint16_t getPort() const { return port_; }

    // A new, unopened TCP port to this address and port.
    ISDevicePort* CreatePort() override;
    void DestroyPort(ISDevicePort* port) override;

private:
    std::wstring address_;
    uint16_t port_ = 0;
};

} // namespace VeltorFramework::Common::Net
