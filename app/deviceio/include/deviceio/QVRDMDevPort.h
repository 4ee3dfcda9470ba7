// A port to a USB device through the device-manager library, which is loaded by name: acquire the
// USB port, open, read, write, control requests, close and release.
#pragma once

#include "deviceio/DeviceManagerLibrary.h"
#include "deviceio/ISDevicePort.h"
#include "deviceio/QVRUSBDevInfo.h"

#include "plat/types.h"

#include <cstdint>
#include <string>

namespace QVR::DeviceIO {

class QVRDMDevPort : public VeltorFramework::Common::ISDevicePort {
public:
    // Port result codes.
    enum : int { kOk = 0, kTransferFailed = 1, kMisuse = 2 };

    explicit QVRDMDevPort(const QVRUSBDevInfo& info);
    ~QVRDMDevPort() override;
    QVRDMDevPort(const QVRDMDevPort&) = delete;
    QVRDMDevPort& operator=(const QVRDMDevPort&) = delete;

    bool releasePort() override;
    int open() override;
    bool isOpened() override;
    int write(const void* buffer, std::uint32_t length, std::uint32_t& count, std::uint32_t timeout) override;
    int read(void* buffer, std::uint32_t length, std::uint32_t& count, std::uint32_t timeout) override;
    // Endpoint-zero requests are not supported by this port: answers 1.
    int requestOnEndpointZero(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                              std::uint16_t index, void* data, std::uint16_t length, std::uint32_t& count,
                              std::uint32_t timeoutMs);
    bool close() override;
    // The library's control request; its result (non-zero success) unchanged.
    int DeviceIOControl(DWORD controlCode, const void* input, DWORD inputLength, void* output,
                        DWORD outputLength, DWORD* returned);
    int open(bool bAquirePort);
    // Whether the last open failed because another program or user holds the device.
    bool isBusy() const { return busy_; }

    // How often close is tried before a release or the destructor gives up, 500 ms apart.
    static constexpr int kMaxCloseAttempts = 20;

    // The file name the library is loaded by.
    static const char* libraryName();

private:
    // Loads the library and looks up its entry points; unloads it again when one is missing.
    void loadDM();
    // Unloads the library and forgets its entry points.
    void freeDM();
    bool loaded() const { return dm_.loaded(); }
    // Tries close until it succeeds or the attempts run out; traces as `where` says.
    bool closeWithRetries(const char* where);
    // The identification text as UTF-8, for trace lines.
    std::string idText() const;
    // Traces a transfer and readies it; false when the port is not open.
    bool beginTransfer(const char* what, std::uint32_t& count, std::uint32_t timeout);

    QVRUSBDevInfo info_;
    std::uint32_t currentTimeout_ = 0;
    std::uint8_t acquired_ = 0;
    std::uint8_t opened_ = 0;
    bool busy_ = false;
    DeviceManagerLibrary dm_;
};

} // namespace QVR::DeviceIO
