// The port a device-manager description makes: its device-manager port, read in packets of 1024
// bytes.
#pragma once

#include "device/SPacketBasedDevicePort.h"
#include "dm/SDMDevicePort.h"

namespace VeltorFramework::Common::DM {

class SPacketBasedDMDevicePort final : public SPacketBasedDevicePort {
public:
    explicit SPacketBasedDMDevicePort(const SDMDeviceInfo& info);
    ~SPacketBasedDMDevicePort() override;

    bool release() override;

    SDMDevicePort& transport() { return port_; }

private:
    SDMDeviceInfo info_;
    SDMDevicePort port_;
};

} // namespace VeltorFramework::Common::DM
