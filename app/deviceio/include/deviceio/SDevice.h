// The framework's device object: opens the device a description names and moves bytes to and from it
// with the time-outs set on it.
#pragma once

#include "deviceio/ISDeviceInfo.h"

#include "plat/usb.h"

#include <cstdint>
#include <memory>

namespace VeltorFramework::Common {

class SDevice {
public:
    // Result codes of open, write and read.
    enum Result : int {
        kOk = 0,
        kFailed = 1,      // the transfer failed
        kNotOpen = 2,     // the device is not open
        kTimeout = 3,     // nothing moved before the time-out
        kNoDevice = 4,    // no such device is attached
        kUnsupported = 5, // the description is not one this object can open
        kBadInput = 6,
        kBusy = 7, // another program or user holds the device
    };

    SDevice();
    ~SDevice();
    SDevice(const SDevice&) = delete;
    SDevice& operator=(const SDevice&) = delete;

    // Opens the USB device the description names; kOk when open.
    int open(const ISDeviceInfo& info);
    // Closes the device; true when it is closed.
    bool close();
    bool isOpened() const;

    // Writes the whole buffer; `count` gets the bytes written.
    int write(const void* buffer, std::uint32_t length, std::uint32_t& count, bool wait);
    // Reads the whole length, or what came before the read time-out; `count` gets the bytes read.
    int read(void* buffer, std::uint32_t length, std::uint32_t& count, bool wait);
    // One transfer of at most `length` bytes.
    int readOnce(void* buffer, std::uint32_t length, std::uint32_t& count, bool wait);

    // Time-outs in milliseconds and the retries after a failed transfer.
    int setWholeTimeout(std::uint32_t ms);
    int setWriteCommandTimeout(std::uint32_t ms);
    int setReadCommandTimeout(std::uint32_t ms);
    int setBetweenWriteAndReadTimeout(std::uint32_t ms);
    int setErrorRetryCount(std::int32_t count);
    // The time-outs in force.
    const plat::UsbTimeouts& timeouts() const { return timeouts_; }

private:
    // Hands changed time-outs to the open device before the next transfer.
    void applyTimeouts();
    // Maps a backend status to a result code.
    static int resultOf(plat::UsbStatus status);

    std::unique_ptr<plat::UsbDevice> usb_;
    plat::UsbTimeouts timeouts_;
    bool timeoutsChanged_ = false;
};

} // namespace VeltorFramework::Common
