// The configuration server's USB device access: a USB device's description (which reads its
// IEEE 1284 device ID when built), the port through the device-manager library, and the device
// that runs the scan-to-PC registration exchange.
#pragma once

#include "deviceio/DeviceManagerLibrary.h"
#include "deviceio/ISDevicePort.h"
#include "deviceio/SDMDeviceInfo.h"
#include "deviceio/SDevice.h"

#include <cstdint>
#include <string>

namespace QVR::DeviceIO {
// Apart from the main program's device classes of the same names.
inline namespace ConfigServer {

class QVRUSBDevInfo : public VeltorFramework::Common::DM::SDMDeviceInfo {
public:
    // Device ID one blank, not busy.
    QVRUSBDevInfo();
    // Opens the device without acquiring its port to read the device ID; busy when it does not open.
    QVRUSBDevInfo(std::uint16_t vendorId, std::uint16_t productId, const std::wstring& modelName);
    // The framework part only: device ID one blank, not busy.
    QVRUSBDevInfo(const QVRUSBDevInfo& other);
    QVRUSBDevInfo& operator=(const QVRUSBDevInfo& other) = default;

    // A new port to this device, owned by the caller until its releasePort.
    VeltorFramework::Common::ISDevicePort* CreatePort() override;
    void DestroyPort(VeltorFramework::Common::ISDevicePort* port) override;

    const std::wstring& DeviceId() const { return deviceId_; }
    bool IsBusy() const { return busy_; }

    // The longest device ID taken (its length field has 16 bits); a larger announced size counts
    // as no answer.
    static constexpr std::uint32_t kMaxDeviceId = 0xFFFF;
    static constexpr std::uint32_t kDefaultDeviceIdSize = 4096;

private:
    std::wstring deviceId_ = L" ";
    bool busy_ = false;
};

class QVRDMDevPort : public VeltorFramework::Common::ISDevicePort {
public:
    explicit QVRDMDevPort(const QVRUSBDevInfo& info);
    ~QVRDMDevPort() override;
    QVRDMDevPort(const QVRDMDevPort&) = delete;
    QVRDMDevPort& operator=(const QVRDMDevPort&) = delete;

    // Closes (retried a bounded number of times) and deletes the port.
    bool releasePort() override;
    int open() override { return open(true); }
    // 0 when open; 2 without the library, or when the port or the device could not be had.
    int open(bool acquirePort);
    bool isOpened() override { return acquired_ && opened_; }
    // 0 moved, 1 failed, 2 not open; count gets the bytes moved.
    int write(const void* buffer, std::uint32_t length, std::uint32_t& count,
              std::uint32_t timeoutMs) override;
    int read(void* buffer, std::uint32_t length, std::uint32_t& count, std::uint32_t timeoutMs) override;
    bool close() override;
    // The device manager's control request; false without the library.
    bool DeviceIOControl(std::uint32_t code, const void* input, std::uint32_t inputLength, void* output,
                         std::uint32_t outputLength, std::uint32_t& returned);

    static constexpr int kCloseTries = 5;

private:
    // Applies a time-out that differs from the last one given.
    void useTimeout(std::uint32_t timeoutMs);

    QVRUSBDevInfo info_;
    std::uint32_t timeoutMs_ = 0;
    bool acquired_ = false;
    bool opened_ = false;
    DeviceManagerLibrary dm_;
};

class QVRDevice {
public:
    QVRDevice() = default;
    ~QVRDevice();
    QVRDevice(const QVRDevice&) = delete;
    QVRDevice& operator=(const QVRDevice&) = delete;

    // False, the device unusable, for a busy description.
    bool Initialize(const QVRUSBDevInfo& info);
    bool Open();
    bool Close();
    // The registration exchange: the request 1B 9A 03 01 00 00 <16-bit length> <UTF-8 document>,
    // the answer 1B 9A .. .. <32-bit length> <UTF-8 text>; true with reply set when it came whole.
    // A document over 65535 bytes, or an answer announced longer than kMaxReplyBytes, fails.
    bool RegisterUserForScan2PC(const std::wstring& document, std::wstring& reply);

    static constexpr std::uint32_t kMaxRequestBytes = 0xFFFF;
    static constexpr std::uint32_t kMaxReplyBytes = 1024 * 1024;
    static constexpr int kCloseTries = 5;

private:
    bool usable_ = false;
    VeltorFramework::Common::SDevice device_;
    QVRUSBDevInfo info_;
    bool open_ = false;
};

} // namespace ConfigServer
} // namespace QVR::DeviceIO
