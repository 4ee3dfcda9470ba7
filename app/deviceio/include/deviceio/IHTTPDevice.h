// The HTTP exchange with a device, as the device I/O layer offers it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QVR::DeviceIO {

class IHTTPDevice {
public:
    virtual ~IHTTPDevice() = default;

    // Takes the device's host (name or dotted IPv4 text); true.
    virtual int Initialize(const std::wstring& host) = 0;
    // Opens the session and the connection to port 80; whether the connection exists.
    virtual int Connect() = 0;
    // GET of a path into `bytes` (body plus a closing 0 byte); the body's length, 0 on failure.
    virtual int Get(const std::wstring& path, std::vector<std::uint8_t>& bytes) = 0;
    // Reserved; does nothing.
    virtual int Reserved(const std::wstring& path, std::vector<std::uint8_t>& bytes) = 0;
    // Closes what is still open; true.
    virtual int Disconnect() = 0;
};

} // namespace QVR::DeviceIO
