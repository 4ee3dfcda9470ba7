// The USB status document and picture readers over a device whose every answer comes from the input:
// the announced lengths must never make them read or write out of bounds, or grow without limit.
#include "alertcore/USBAlDeviceIO.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A device that answers each vendor request and read with the next piece of the input.
class FuzzDevice : public plat::UsbDevice {
public:
    FuzzDevice(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    plat::UsbStatus open(std::uint16_t, std::uint16_t) override { return plat::UsbStatus::Ok; }
    void close() override {}
    bool isOpen() const override { return true; }
    plat::UsbStatus write(const void*, std::size_t length, std::size_t& written, std::uint32_t) override
    {
        written = length;
        return plat::UsbStatus::Ok;
    }
    plat::UsbStatus read(void* data, std::size_t length, std::size_t& got, std::uint32_t) override
    {
        return next(data, length, got);
    }
    plat::UsbStatus deviceId(std::string& id) override
    {
        id.clear();
        return plat::UsbStatus::Ok;
    }
    plat::UsbStatus vendorRequest(const plat::UsbVendorRequest&, void* reply, std::size_t length,
                                  std::size_t& got) override
    {
        return next(reply, length, got);
    }
    void setTimeouts(const plat::UsbTimeouts& t) override { timeouts_ = t; }
    plat::UsbTimeouts timeouts() const override { return timeouts_; }

private:
    // The next answer: a length byte, then that many bytes (at most what was asked for).
    plat::UsbStatus next(void* out, std::size_t length, std::size_t& got)
    {
        got = 0;
        if (pos_ >= size_)
            return plat::UsbStatus::Timeout;
        std::size_t n = data_[pos_++];
        if (n == 0xFF)
            n = 16;
        n = std::min<std::size_t>({n, length, size_ - pos_});
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        got = n;
        return plat::UsbStatus::Ok;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    plat::UsbTimeouts timeouts_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::wstring out = L"/tmp/alertcore_usb_fuzz_" + std::to_wstring(::getpid()) + L".bin";
    if (size == 0)
        return 0;
    Alert::USBAlDeviceIO2 io;
    io.Attach(std::make_unique<FuzzDevice>(data + 1, size - 1));
    if (data[0] & 1)
        io.GetSMXML(out);
    else
        io.GetPrinterImage2(out);
    unsigned char status[8];
    io.GetDevStatus(status);
    return 0;
}
