// One PJL connection to a device, opened per exchange: port 9100 over TCP, or the USB device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class DeviceData;

class PjlLink {
public:
    virtual ~PjlLink() = default;
    // Opens the connection; false when the device cannot be reached.
    virtual bool Open() = 0;
    // Closes it; false when the close failed.
    virtual bool Close() = 0;
    // Bytes written.
    virtual std::uint32_t Write(const void* buffer, std::uint32_t length) = 0;
    // Bytes of one transfer of at most `length`.
    virtual std::uint32_t ReadOnce(void* buffer, std::uint32_t length) = 0;
    // Bytes received when the whole length came or the read timed out.
    virtual std::uint32_t ReadFull(void* buffer, std::uint32_t length) = 0;
    // The largest block a file is sent in.
    virtual std::uint32_t BlockSize() const = 0;
    virtual bool IsUsb() const = 0;
};

// Port 9100 of the device record's network address, with 1000 ms time-outs.
std::unique_ptr<PjlLink> MakeNetworkPjlLink(const DeviceData& device);
