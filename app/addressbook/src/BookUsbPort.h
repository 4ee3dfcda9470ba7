// The device's USB port for one address-book transfer.
#pragma once

#include "common/DeviceData.h"
#include "deviceio/QVRUSBDevInfo.h"

#include <algorithm>
#include <cstdint>

// A USB port of the device, released when it goes.
class BookUsbPort {
public:
    explicit BookUsbPort(const DeviceData& d)
        : info_(d.vendorid, d.productid, d.modelname), port_(info_.CreatePort())
    {
        open_ = port_ && port_->open() == VeltorFramework::Common::kPortOk;
    }
    ~BookUsbPort()
    {
        if (!port_)
            return;
        if (closeFirst_)
            port_->close();
        port_->releasePort();
    }
    BookUsbPort(const BookUsbPort&) = delete;
    BookUsbPort& operator=(const BookUsbPort&) = delete;
    bool open() const { return open_; }
    void closeBeforeRelease() { closeFirst_ = true; }
    // Writes the bytes; up to `attempts` calls, each going on after what was written. The count written.
    std::uint32_t write(const std::uint8_t* data, std::uint32_t length, std::uint32_t timeout, int attempts)
    {
        std::uint32_t done = 0;
        for (int i = 0; i < attempts && done < length; ++i) {
            std::uint32_t n = 0;
            port_->write(data + done, length - done, n, timeout);
            done += std::min(n, length - done);
        }
        return done;
    }
    // Reads up to `length` bytes, going on while bytes come. The count read.
    std::uint32_t read(std::uint8_t* data, std::uint32_t length, std::uint32_t timeout)
    {
        std::uint32_t done = 0;
        while (done < length) {
            std::uint32_t n = 0;
            port_->read(data + done, length - done, n, timeout);
            if (n == 0)
                break;
            done += std::min(n, length - done);
        }
        return done;
    }

private:
    QVR::DeviceIO::QVRUSBDevInfo info_;
    VeltorFramework::Common::ISDevicePort* port_;
    bool open_ = false;
    bool closeFirst_ = false;
};
