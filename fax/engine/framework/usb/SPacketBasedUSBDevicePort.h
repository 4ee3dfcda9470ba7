// The port a USB description makes: the USB port of the description, read in packets of 1024 bytes.
#pragma once

#include "device/SPacketBasedDevicePort.h"
#include "usb/SUSBDevicePort.h"

namespace VeltorFramework::Common::USB {

class SPacketBasedUSBDevicePort final : public SPacketBasedDevicePort {
public:
    explicit SPacketBasedUSBDevicePort(const SUSBDeviceInfo& info);
    ~SPacketBasedUSBDevicePort() override;

    bool release() override;

    SUSBDevicePort& transport() { return port_; }

private:
    SUSBDeviceInfo info_;
    SUSBDevicePort port_;
};

} // namespace VeltorFramework::Common::USB
