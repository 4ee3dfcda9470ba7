// A port to one device: open, write, read, close, and give it back to the description that made it.
#pragma once

#include <cstdint>

namespace VeltorFramework::Common {

// Port results of open, write and read.
enum : int {
    kPortOk = 0,
    kPortTransferFailure = 1,
    kPortNotOpen = 2, // not open, or misused
};

class ISDevicePort {
public:
    virtual ~ISDevicePort() = default;
    // Closes the port and hands it to its device description, which destroys it; the caller must not
    // use the port afterwards.
    virtual bool releasePort() = 0;
    // Opens the device; kPortOk when open.
    virtual int open() = 0;
    virtual bool isOpened() = 0;
    // Writes `length` bytes within `timeout` ms; `count` gets the bytes moved.
    virtual int write(const void* buffer, uint32_t length, uint32_t& count, uint32_t timeout) = 0;
    // Reads the whole length or what came within `timeout` ms; `count` gets the bytes moved.
    virtual int read(void* buffer, uint32_t length, uint32_t& count, uint32_t timeout) = 0;
    // Closes the device; true when it is closed.
    virtual bool close() = 0;
};

} // namespace VeltorFramework::Common
