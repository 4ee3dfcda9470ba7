// Fuzzes the USB readers over a device whose every answer comes from the input: the document's size
// field and chunks, the picture's header and blocks, the job table, the firmware reply and the
// extended identity. The input is a series of replies, each a length byte and that many bytes.
#include "DeviceIO/USBAlDeviceIO.h"

#include "qvrtest/fuzzhome.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A device that answers each request with the input's next reply (a failure once they run out).
class ScriptedUsb : public plat::UsbDevice {
public:
    ScriptedUsb(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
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
        std::string bytes(300, '\0');
        std::size_t got = 0;
        const plat::UsbStatus st = next(bytes.data(), bytes.size(), got);
        id.assign(bytes.data(), got);
        return st;
    }
    plat::UsbStatus vendorRequest(const plat::UsbVendorRequest&, void* reply, std::size_t length,
                                  std::size_t& got) override
    {
        return next(reply, length, got);
    }
    void setTimeouts(const plat::UsbTimeouts&) override {}
    plat::UsbTimeouts timeouts() const override { return {}; }

private:
    // The next reply, cut to what was asked; a failure at the input's end.
    plat::UsbStatus next(void* out, std::size_t length, std::size_t& got)
    {
        got = 0;
        if (at_ >= size_)
            return plat::UsbStatus::Failed;
        std::size_t n = data_[at_++];
        n = n == 0xFF ? 600 : n; // a long reply now and then
        n = std::min({n, size_ - at_, length});
        std::memcpy(out, data_ + at_, n);
        at_ += n;
        got = n;
        return plat::UsbStatus::Ok;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The device classes with the scripted device attached.
class FuzzedDevice : public Alert::DevIO::USBAlDeviceIO2 {
public:
    FuzzedDevice(const std::uint8_t* data, std::size_t size)
    {
        device_ = std::make_unique<ScriptedUsb>(data, size);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvrtest::fuzzHome("deviceio_usb_fuzz", {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        FuzzedDevice device(data, size);
        BYTE* buffer = nullptr;
        DWORD length = 0;
        if (device.GetSMXML(buffer, length, 0, L"") != Alert::DevIO::kDevIOFailed) {
            if (buffer == nullptr || buffer[length] != 0)
                std::abort();
        }
        delete[] buffer;
    }
    {
        FuzzedDevice device(data, size);
        std::wstring path = (qvrtest::fuzzFolder("deviceio_usb_fuzz") / "picture.gif").wstring();
        device.GetPrinterImage2(path);
    }
    {
        FuzzedDevice device(data, size);
        std::vector<Alert::DevIO::_tabJOB> jobs;
        DWORD count = 0;
        if (device.GetJobTable(jobs, count) == 0 && (count > 15 || jobs.size() != count))
            std::abort();
        std::wstring text;
        device.GetDeviceFWVersion(text);
        device.GetDeviceExtID(text);
        device.GetDeviceID(text);
    }
    return 0;
}
