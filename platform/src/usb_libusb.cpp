// The libusb-1.0 USB backend for a real printer-class device.
#include "plat/usb.h"

#include <libusb.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace plat {
namespace {

constexpr std::uint8_t kPrinterClass = 7;
// Class request GET_DEVICE_ID of the printer class.
constexpr std::uint8_t kGetDeviceId = 0;
// Device-to-host, vendor request, addressed to the interface.
constexpr std::uint8_t kVendorInRequestType =
    int(LIBUSB_ENDPOINT_IN) | int(LIBUSB_REQUEST_TYPE_VENDOR) | int(LIBUSB_RECIPIENT_INTERFACE);
// Device-to-host, class request, addressed to the interface.
constexpr std::uint8_t kClassInRequestType =
    int(LIBUSB_ENDPOINT_IN) | int(LIBUSB_REQUEST_TYPE_CLASS) | int(LIBUSB_RECIPIENT_INTERFACE);
constexpr unsigned kControlTimeoutMs = 5000;

// Maps a libusb transfer result onto ours.
UsbStatus fromLibusb(int rc)
{
    switch (rc) {
    case LIBUSB_SUCCESS:
        return UsbStatus::Ok;
    case LIBUSB_ERROR_TIMEOUT:
        return UsbStatus::Timeout;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
        return UsbStatus::NoDevice;
    case LIBUSB_ERROR_BUSY:
        return UsbStatus::Busy;
    default:
        return UsbStatus::Failed;
    }
}

class LibusbDevice final : public UsbDevice {
public:
    ~LibusbDevice() override
    {
        close();
        if (ctx_)
            libusb_exit(ctx_);
    }

    // Finds the first device with these ids that has a printer interface, and claims that interface.
    UsbStatus open(std::uint16_t vendorId, std::uint16_t productId) override
    {
        if (handle_)
            return UsbStatus::Ok;
        if (!ctx_ && libusb_init(&ctx_) != LIBUSB_SUCCESS) {
            ctx_ = nullptr;
            return UsbStatus::NoDevice;
        }
        libusb_device** list = nullptr;
        ssize_t count = libusb_get_device_list(ctx_, &list);
        if (count < 0)
            return UsbStatus::NoDevice;
        UsbStatus result = UsbStatus::NoDevice;
        for (ssize_t i = 0; i < count && !handle_; ++i) {
            libusb_device_descriptor desc{};
            if (libusb_get_device_descriptor(list[i], &desc) != LIBUSB_SUCCESS)
                continue;
            if (desc.idVendor != vendorId || desc.idProduct != productId)
                continue;
            result = tryOpen(list[i]);
        }
        libusb_free_device_list(list, 1);
        return result;
    }

    // Releases the interface and closes the handle.
    void close() override
    {
        if (!handle_)
            return;
        libusb_release_interface(handle_, interface_);
        libusb_close(handle_);
        handle_ = nullptr;
    }

    bool isOpen() const override { return handle_ != nullptr; }

    // One bulk OUT transfer.
    UsbStatus write(const void* data, std::size_t length, std::size_t& written,
                    std::uint32_t timeoutMs) override
    {
        written = 0;
        if (!handle_)
            return UsbStatus::NotOpen;
        if ((length && !data) || length > 0x7FFFFFFF)
            return UsbStatus::BadInput;
        int moved = 0;
        int rc =
            libusb_bulk_transfer(handle_, outEp_, static_cast<unsigned char*>(const_cast<void*>(data)),
                                 static_cast<int>(length), &moved, timeoutMs ? timeoutMs : timeouts_.writeMs);
        written = static_cast<std::size_t>(std::max(moved, 0));
        return fromLibusb(rc);
    }

    // One bulk IN transfer.
    UsbStatus read(void* data, std::size_t length, std::size_t& got, std::uint32_t timeoutMs) override
    {
        got = 0;
        if (!handle_)
            return UsbStatus::NotOpen;
        if ((length && !data) || length > 0x7FFFFFFF)
            return UsbStatus::BadInput;
        if (!inEp_)
            return UsbStatus::Failed;
        int moved = 0;
        int rc =
            libusb_bulk_transfer(handle_, inEp_, static_cast<unsigned char*>(data), static_cast<int>(length),
                                 &moved, timeoutMs ? timeoutMs : timeouts_.readMs);
        got = static_cast<std::size_t>(std::max(moved, 0));
        return fromLibusb(rc);
    }

    // The printer class's GET_DEVICE_ID request; the reply starts with its own 2-byte length.
    UsbStatus deviceId(std::string& id) override
    {
        if (!handle_)
            return UsbStatus::NotOpen;
        std::vector<unsigned char> buf(1024);
        int rc =
            libusb_control_transfer(handle_, kClassInRequestType, kGetDeviceId, config_,
                                    static_cast<std::uint16_t>((interface_ << 8) | altSetting_), buf.data(),
                                    static_cast<std::uint16_t>(buf.size()), kControlTimeoutMs);
        if (rc < 0)
            return fromLibusb(rc);
        if (rc < 2)
            return UsbStatus::Failed;
        std::size_t len = (std::size_t(buf[0]) << 8) | buf[1];
        len = std::min<std::size_t>(std::max<std::size_t>(len, 2), static_cast<std::size_t>(rc));
        id.assign(reinterpret_cast<const char*>(buf.data()) + 2, len - 2);
        return UsbStatus::Ok;
    }

    // A vendor read request: code as bRequest, the value (high byte first) as wValue.
    UsbStatus vendorRequest(const UsbVendorRequest& request, void* reply, std::size_t length,
                            std::size_t& got) override
    {
        got = 0;
        if (!handle_)
            return UsbStatus::NotOpen;
        if ((length && !reply) || length > 0xFFFF)
            return UsbStatus::BadInput;
        std::uint16_t value = static_cast<std::uint16_t>((request.valueHigh << 8) | request.valueLow);
        int rc = libusb_control_transfer(handle_, kVendorInRequestType, request.code, value, interface_,
                                         static_cast<unsigned char*>(reply),
                                         static_cast<std::uint16_t>(length), kControlTimeoutMs);
        if (rc < 0)
            return fromLibusb(rc);
        got = static_cast<std::size_t>(rc);
        return UsbStatus::Ok;
    }

    void setTimeouts(const UsbTimeouts& timeouts) override { timeouts_ = timeouts; }
    UsbTimeouts timeouts() const override { return timeouts_; }

private:
    // Opens one device and claims its first printer interface with a bulk OUT endpoint.
    UsbStatus tryOpen(libusb_device* dev)
    {
        libusb_config_descriptor* cfg = nullptr;
        if (libusb_get_active_config_descriptor(dev, &cfg) != LIBUSB_SUCCESS)
            return UsbStatus::NoDevice;
        int found = -1;
        for (int i = 0; i < cfg->bNumInterfaces && found < 0; ++i) {
            const libusb_interface& itf = cfg->interface[i];
            for (int a = 0; a < itf.num_altsetting && found < 0; ++a) {
                const libusb_interface_descriptor& d = itf.altsetting[a];
                if (d.bInterfaceClass != kPrinterClass)
                    continue;
                unsigned char out = 0, in = 0;
                for (int e = 0; e < d.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& ep = d.endpoint[e];
                    if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
                        continue;
                    if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN)
                        in = in ? in : ep.bEndpointAddress;
                    else
                        out = out ? out : ep.bEndpointAddress;
                }
                if (!out)
                    continue;
                found = d.bInterfaceNumber;
                altSetting_ = d.bAlternateSetting;
                outEp_ = out;
                inEp_ = in;
            }
        }
        config_ = cfg->bConfigurationValue ? cfg->bConfigurationValue - 1 : 0;
        libusb_free_config_descriptor(cfg);
        if (found < 0)
            return UsbStatus::NoDevice;
        libusb_device_handle* h = nullptr;
        int rc = libusb_open(dev, &h);
        if (rc != LIBUSB_SUCCESS)
            return rc == LIBUSB_ERROR_NO_DEVICE ? UsbStatus::NoDevice : fromLibusb(rc);
        libusb_set_auto_detach_kernel_driver(h, 1);
        // A claim another program holds is told apart: the device is in use, not broken.
        if (const int claimed = libusb_claim_interface(h, found); claimed != LIBUSB_SUCCESS) {
            libusb_close(h);
            return claimed == LIBUSB_ERROR_BUSY ? UsbStatus::Busy : UsbStatus::Failed;
        }
        if (altSetting_)
            libusb_set_interface_alt_setting(h, found, altSetting_);
        interface_ = static_cast<std::uint16_t>(found);
        handle_ = h;
        return UsbStatus::Ok;
    }

    libusb_context* ctx_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    std::uint16_t interface_ = 0;
    std::uint8_t altSetting_ = 0;
    std::uint16_t config_ = 0;
    unsigned char outEp_ = 0;
    unsigned char inEp_ = 0;
    UsbTimeouts timeouts_;
};

} // namespace

// The libusb backend.
std::unique_ptr<UsbDevice> makeLibusbDevice()
{
    return std::make_unique<LibusbDevice>();
}

} // namespace plat
