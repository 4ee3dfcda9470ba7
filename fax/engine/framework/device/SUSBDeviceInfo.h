// A device reached over USB, with the record of the device its last search found.
#pragma once

#include "core/SSharedPtr.h"
#include "device/ISDeviceInfo.h"
#include "usb/SUSBDeviceInfoImpl.h"

namespace VeltorFramework::Common::USB {

enum SUSBPortMode : std::uint32_t { OnlyPipes = 0, OnlyEPZ = 1, PipesAndEPZ = 2 };

class SUSBDeviceInfo : public ISIdDeviceInfo {
public:
    using FoundDevice = SSharedPtr<USBSDK::Inner::SUSBDeviceInfoImpl>;

    SUSBDeviceInfo() : foundDevice(new USBSDK::Inner::SUSBDeviceInfoImpl()) {}

    // A packet-based USB port over a copy of this description, its port mode and found device.
    ISDevicePort* createPort() const override;
    void destroyPort(ISDevicePort* port) const override;

    // Changing the identity forgets the found device, so the next open searches again.
    void setModelName(const wchar_t* name) override;
    void setModelName(const SWString& name) override;
    void setVendorId(std::uint16_t id) override;
    void setProductId(std::uint16_t id) override;

    const SWString& getDeviceId() const { return deviceId; }
    void setDeviceId(const wchar_t* id) { deviceId.assign(id); }
    const SWString& getSerialNumber() const { return serialNumber; }
    void setSerialNumber(const wchar_t* text) { serialNumber.assign(text); }
    const SWString& getVendorName() const { return vendorName; }
    void setVendorName(const wchar_t* text) { vendorName.assign(text); }
    const SWString& getDevicePath() const { return devicePath; }
    void setDevicePath(const wchar_t* text) { devicePath.assign(text); }
    std::uint32_t getPortMode() const { return portMode; }
    void setPortMode(std::uint32_t mode) { portMode = mode; }
    const FoundDevice& getFoundDevice() const { return foundDevice; }
    void setFoundDevice(const FoundDevice& record) { foundDevice = record; }

protected:
    void forgetFoundDevice();

    SWString devicePath;
    SWString serialNumber;
    SWString vendorName;
    std::uint32_t portMode = OnlyPipes;
    SWString deviceId;
    FoundDevice foundDevice;
};

} // namespace VeltorFramework::Common::USB
