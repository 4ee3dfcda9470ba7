// The one transport contract under the device object: one call is one transfer attempt with its
// own time-out; chunking and retries belong to the device object.
#pragma once

#include "core/SString.h"
#include "device/SConstByteRange.h"

#include <cstdint>

namespace VeltorFramework::Common {

enum DevicePortResult {
    SUCCESS = 0,
    UNKNOWN = 1,
    MISUSE = 2,
    NOT_SUPPORTED = 3,
    ACCESS_ERROR = 4,
    TIMEOUT = 5,
    IO_ERROR = 6,
    CORRUPTED = 7,
};

// The result's name for log lines; "UNDEFINED" for other values.
const wchar_t* devicePortResultName(int result);

class ISDevicePort {
public:
    virtual ~ISDevicePort() = default;
    // Closes the port and has its description destroy it; the port must not be touched afterwards.
    virtual bool release() = 0;
    virtual DevicePortResult open() = 0;
    virtual bool isOpen() const = 0;
    virtual DevicePortResult write(const void* data, std::uint32_t length, std::uint32_t& written,
                                   std::uint32_t timeoutMs) = 0;
    // Whether the port takes several ranges in one transfer (a byte stream); the device object
    // writes a port that does not one range at a time.
    virtual bool canWriteGathered() const { return false; }
    // One transfer of the ranges in order (at most kMaxGathered of them); `written` the bytes taken
    // from their start. Called only when canWriteGathered.
    static constexpr std::uint32_t kMaxGathered = 128;
    virtual DevicePortResult writeGathered(const SConstByteRange*, std::uint32_t, std::uint32_t& written,
                                           std::uint32_t)
    {
        written = 0;
        return NOT_SUPPORTED;
    }
    virtual DevicePortResult read(void* buffer, std::uint32_t size, std::uint32_t& received,
                                  std::uint32_t timeoutMs) = 0;
    virtual bool discardInput() = 0;
    virtual DevicePortResult requestOnEndpointZero(std::uint8_t requestType, std::uint8_t request,
                                                   std::uint16_t value, std::uint16_t index, void* data,
                                                   std::uint16_t length, std::uint32_t& transferred,
                                                   std::uint32_t timeoutMs) = 0;
    virtual bool close() = 0;
    virtual bool getLocalIpAddress(std::uint8_t (&address)[16]) = 0;
    virtual bool getLocalIpAddress(std::uint8_t (&address)[4]) = 0;
    virtual bool getLocalIpAddress(SWString& text) = 0;
};

} // namespace VeltorFramework::Common
