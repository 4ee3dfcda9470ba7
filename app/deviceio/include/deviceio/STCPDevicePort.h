// A TCP connection to the device of an STCPDeviceInfo.
#pragma once

#include "deviceio/ISDevicePort.h"
#include "deviceio/STCPDeviceInfo.h"

namespace VeltorFramework::Common::Net {

class STCPDevicePort : public ISDevicePort {
public:
    // How long open waits for the connection.
    static constexpr uint32_t kConnectTimeoutMs = 5000;

    explicit STCPDevicePort(const STCPDeviceInfo& info);
    ~STCPDevicePort() override;
    STCPDevicePort(const STCPDevicePort&) = delete;
    STCPDevicePort& operator=(const STCPDevicePort&) = delete;

    bool releasePort() override;
    // Connects to the first address of the description's host that answers.
    int open() override;
    bool isOpened() override { return fd_ >= 0; }
    // Sends every byte unless the time-out ends first or the connection fails.
    int write(const void* buffer, uint32_t length, uint32_t& count, uint32_t timeout) override;
    // Reads the whole length or what came before the time-out (or before the device closed).
    int read(void* buffer, uint32_t length, uint32_t& count, uint32_t timeout) override;
    bool close() override;

private:
    STCPDeviceInfo info_;
    int fd_ = -1;
};

} // namespace VeltorFramework::Common::Net
