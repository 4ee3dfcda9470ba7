// The port of a device reached over TCP: one stream socket to the description's address and port.
#pragma once

#include "device/ISDevicePort.h"
#include "device/STCPDeviceInfo.h"
#include "net/SSocket.h"

namespace VeltorFramework::Common::Net {

class STCPDevicePort final : public ISDevicePort {
public:
    explicit STCPDevicePort(const SNetDeviceInfo& info) : info_(info) {}
    ~STCPDevicePort() override;

    bool release() override;
    DevicePortResult open() override;
    bool isOpen() const override { return socket_.isOpen(); }
    DevicePortResult write(const void* data, std::uint32_t length, std::uint32_t& written,
                           std::uint32_t timeoutMs) override;
    bool canWriteGathered() const override { return true; }
    DevicePortResult writeGathered(const SConstByteRange* ranges, std::uint32_t count, std::uint32_t& written,
                                   std::uint32_t timeoutMs) override;
    DevicePortResult read(void* buffer, std::uint32_t size, std::uint32_t& received, std::uint32_t timeoutMs) override;
    bool discardInput() override { return true; }
    DevicePortResult requestOnEndpointZero(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                           std::uint16_t index, void* data, std::uint16_t length,
                                           std::uint32_t& transferred, std::uint32_t timeoutMs) override;
    bool close() override;
    bool getLocalIpAddress(std::uint8_t (&address)[16]) override;
    bool getLocalIpAddress(std::uint8_t (&address)[4]) override;
    bool getLocalIpAddress(SWString& text) override;

    const STCPDeviceInfo& description() const { return info_; }

private:
    STCPDeviceInfo info_;
    NetSDK::SStreamSocket socket_;
};

} // namespace VeltorFramework::Common::Net
