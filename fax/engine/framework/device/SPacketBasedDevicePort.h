// A port in front of another that reads in whole packets: a read shorter than a packet takes one
// packet from the inner port and serves it across as many reads as it lasts; reads of a packet or
// more go straight to the caller's buffer in whole packets. Writes pass through.
#pragma once

#include "device/ISDevicePort.h"

#include <cstdint>
#include <vector>

namespace VeltorFramework::Common {

class SPacketBasedDevicePort : public ISDevicePort {
public:
    ~SPacketBasedDevicePort() override = default;

    DevicePortResult open() override;
    bool isOpen() const override;
    DevicePortResult write(const void* data, std::uint32_t length, std::uint32_t& written,
                           std::uint32_t timeoutMs) override;
    DevicePortResult read(void* buffer, std::uint32_t size, std::uint32_t& received,
                          std::uint32_t timeoutMs) override;
    bool discardInput() override;
    DevicePortResult requestOnEndpointZero(std::uint8_t requestType, std::uint8_t request,
                                           std::uint16_t value, std::uint16_t index, void* data,
                                           std::uint16_t length, std::uint32_t& transferred,
                                           std::uint32_t timeoutMs) override;
    bool close() override;
    bool getLocalIpAddress(std::uint8_t (&address)[16]) override;
    bool getLocalIpAddress(std::uint8_t (&address)[4]) override;
    bool getLocalIpAddress(SWString& text) override;

    // The port doing the transfers (not owned); setting it empties the read buffer.
    void setInnerPort(ISDevicePort* port);
    ISDevicePort* innerPort() const { return inner_; }
    // 0: no packet handling; setting it empties the read buffer.
    void setPacketSize(std::uint32_t size);
    std::uint32_t packetSize() const { return packetSize_; }
    // Bytes of the last packet not yet handed out.
    std::uint32_t buffered() const { return static_cast<std::uint32_t>(buffer_.size() - position_); }

protected:
    SPacketBasedDevicePort() = default;

private:
    void emptyBuffer();

    ISDevicePort* inner_ = nullptr;
    std::vector<std::uint8_t> buffer_;
    std::uint32_t position_ = 0;
    std::uint32_t packetSize_ = 0;
};

} // namespace VeltorFramework::Common
