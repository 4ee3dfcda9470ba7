// The device object every protocol talks through: large transfers in chunks, per-chunk and whole
// time-outs, retries after time-outs, a write-then-read transaction, and a broken state after the
// port reported the connection lost.
#pragma once

#include "device/ISDeviceInfo.h"
#include "device/SConstByteRange.h"

#include <cstdint>
#include <memory>

namespace VeltorFramework::Common {

enum class SDeviceRes {
    SUCCESS = 0,
    UNKNOWN = 1,
    MISUSE = 2,
    NOT_SUPPORTED = 3,
    ACCESS_ERROR = 4,
    TIMEOUT = 5,
    IO_ERROR = 6,
};

// The result's name for log lines; "UNDEFINED" for other values.
const wchar_t* deviceResName(SDeviceRes res);

class SDevice {
public:
    SDevice();
    ~SDevice();
    SDevice(const SDevice&) = delete;
    SDevice& operator=(const SDevice&) = delete;

    SDeviceRes open(const ISDeviceInfo& info);
    // True when the port closed and was released cleanly (also when there was none).
    bool close();
    bool isOpen() const;
    SDeviceRes writeGather(const SConstByteRange* ranges, std::uint32_t count, std::uint32_t& written, bool retry);
    SDeviceRes read(void* buffer, std::uint32_t size, std::uint32_t& received, bool retry);
    // Writes the request, waits betweenWriteAndReadTimeout and reads exactly `replySize` bytes.
    SDeviceRes execute(const SConstByteRange* request, std::uint32_t count, void* reply, std::uint32_t replySize,
                       std::uint32_t& received, bool retry);
    SDeviceRes requestOnEndpointZero(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                     std::uint16_t index, void* data, std::uint16_t length,
                                     std::uint32_t& transferred, std::uint32_t timeoutMs, bool retry);
    bool discardInput();
    bool getLocalIpAddress(std::uint8_t (&address)[4]);
    bool setWriteCommandTimeout(std::uint32_t ms);
    bool setReadCommandTimeout(std::uint32_t ms);
    bool setBetweenWriteAndReadTimeout(std::uint32_t ms);
    bool getWriteCommandTimeout(std::uint32_t& ms) const;
    bool getReadCommandTimeout(std::uint32_t& ms) const;
    bool getBetweenWriteAndReadTimeout(std::uint32_t& ms) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace VeltorFramework::Common
