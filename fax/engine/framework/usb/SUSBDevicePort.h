// The device port of a USB printing device: its bulk channel for writes and reads, its control
// channel for requests on endpoint zero, as the description's port mode asks.
#pragma once

#include "device/ISDevicePort.h"
#include "device/SUSBDeviceInfo.h"
#include "usb/SUSBDeviceImpl.h"

#include <memory>

namespace VeltorFramework::Common::USB {

class SUSBDevicePort final : public ISDevicePort {
public:
    SUSBDevicePort(const SUSBDeviceInfo& info, std::uint32_t portMode,
                   const SUSBDeviceInfo::FoundDevice& foundDevice);
    ~SUSBDevicePort() override;

    bool release() override;
    DevicePortResult open() override;
    bool isOpen() const override { return static_cast<bool>(device_); }
    DevicePortResult write(const void* data, std::uint32_t length, std::uint32_t& written,
                           std::uint32_t timeoutMs) override;
    DevicePortResult read(void* buffer, std::uint32_t size, std::uint32_t& received,
                          std::uint32_t timeoutMs) override;
    bool discardInput() override { return true; }
    DevicePortResult requestOnEndpointZero(std::uint8_t requestType, std::uint8_t request,
                                           std::uint16_t value, std::uint16_t index, void* data,
                                           std::uint16_t length, std::uint32_t& transferred,
                                           std::uint32_t timeoutMs) override;
    bool close() override;
    bool getLocalIpAddress(std::uint8_t (&address)[16]) override;
    bool getLocalIpAddress(std::uint8_t (&address)[4]) override;
    bool getLocalIpAddress(SWString& text) override;

    // The record the last open used.
    const SUSBDeviceInfo::FoundDevice& openRecord() const { return openRecord_; }

private:
    // Drops the bulk channel, the control channel and the device, in this order.
    void destroyChannels();

    SUSBDeviceInfo info_;
    std::uint32_t portMode_;
    SUSBDeviceInfo::FoundDevice foundDevice_;
    SUSBDeviceInfo::FoundDevice openRecord_;
    SSharedPtr<USBSDK::Inner::SUSBDeviceImpl> device_;
    std::unique_ptr<USBSDK::Inner::SUSBDeviceControlImpl> control_;
    std::unique_ptr<USBSDK::Inner::SUSBInterfaceImpl> bulk_;
};

// The mode's name: "OnlyPipes", "OnlyEPZ", "PipesAndEPZ" or "UNKNOWN!".
const wchar_t* portModeName(std::uint32_t mode);

} // namespace VeltorFramework::Common::USB
