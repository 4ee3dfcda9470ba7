// The USB device of a record as a PJL connection: raw writes and reads with their byte counts and
// the standard, memory and status time-out profiles.
#pragma once

#include "deviceio/PjlLink.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "deviceio/SDevice.h"

class UsbPjlLink final : public PjlLink {
public:
    explicit UsbPjlLink(const DeviceData& device);
    ~UsbPjlLink() override;

    bool Open() override;
    bool Close() override;
    // The raw write ("WriteRaw"): bytes written, 0 when the framework write fails.
    std::uint32_t Write(const void* buffer, std::uint32_t length) override;
    std::uint32_t ReadOnce(void* buffer, std::uint32_t length) override;
    std::uint32_t ReadFull(void* buffer, std::uint32_t length) override;
    std::uint32_t BlockSize() const override;
    bool IsUsb() const override { return true; }

    // The time-out profiles of the USB device class.
    void SetUsbTimeouts();
    void SetMemoryUsbTimeouts();
    void SetStatusUsbTimeouts();

private:

    QVR::DeviceIO::QVRUSBDevInfo info_;
    VeltorFramework::Common::SDevice device_;
    bool open_ = false;
};
