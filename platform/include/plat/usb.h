// USB access to a printer-class device: bulk transfers, the IEEE 1284 identification text and the
// 3-byte vendor read requests of the printer class.
//
// Two backends stand side by side: libusb-1.0 for a real device, and a loopback backend that talks
// to a simulated device over a Unix socket. `makeUsbDevice()` picks one from the environment:
//   QVR_USB_BACKEND unset or "libusb"   the real device
//   QVR_USB_BACKEND=loopback:<path>     the simulated device listening on the Unix socket <path>
//                                       (several devices: their paths joined by ";")
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

enum class UsbStatus {
    Ok = 0,
    NoDevice, // no device with these ids is attached (or the backend cannot reach one)
    NotOpen,  // the call needs an open device
    Timeout,  // the transfer did not complete in time (a partial count may be given)
    Failed,   // the transfer or request failed
    BadInput, // an argument is out of range
    Busy,     // another program or user holds the device
};

// A readable name of a status ("ok", "no device", ...).
const char* usbStatusText(UsbStatus status);

// A vendor read request as the printer class carries it: a request code and a 16-bit value.
struct UsbVendorRequest {
    std::uint8_t code = 0;
    std::uint8_t valueHigh = 0;
    std::uint8_t valueLow = 0;
};

// The time-out profile in force; a transfer given 0 as its time-out uses writeMs or readMs.
struct UsbTimeouts {
    std::uint32_t wholeMs = 0;
    std::uint32_t writeMs = 1000;
    std::uint32_t readMs = 1000;
    std::uint32_t betweenWriteAndReadMs = 0;
    std::int32_t retries = -1; // -1: not set
};

// One USB printer-class device. Not shared between threads.
class UsbDevice {
public:
    virtual ~UsbDevice() = default;

    // Opens the first printer-class device with these ids.
    virtual UsbStatus open(std::uint16_t vendorId, std::uint16_t productId) = 0;
    // Closes the device; harmless when it is not open.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Writes bytes to the bulk OUT endpoint; `written` gets the count moved.
    virtual UsbStatus write(const void* data, std::size_t length, std::size_t& written,
                            std::uint32_t timeoutMs) = 0;
    // Reads up to `length` bytes from the bulk IN endpoint (one transfer); `got` gets the count.
    virtual UsbStatus read(void* data, std::size_t length, std::size_t& got, std::uint32_t timeoutMs) = 0;

    // Reads the IEEE 1284 identification text (without its 2-byte length prefix).
    virtual UsbStatus deviceId(std::string& id) = 0;
    // Sends a vendor read request; up to `length` reply bytes land in `reply`, `got` gets the count.
    virtual UsbStatus vendorRequest(const UsbVendorRequest& request, void* reply, std::size_t length,
                                    std::size_t& got) = 0;

    // Sets the time-out profile used by transfers that pass 0 as their time-out.
    virtual void setTimeouts(const UsbTimeouts& timeouts) = 0;
    virtual UsbTimeouts timeouts() const = 0;
};

// The backend QVR_USB_BACKEND names (libusb when unset).
std::unique_ptr<UsbDevice> makeUsbDevice();
// The libusb-1.0 backend.
std::unique_ptr<UsbDevice> makeLibusbDevice();
// The loopback backend, talking to a simulated device on the Unix socket at `socketPath`; with
// several paths joined by ";" it opens the first device that takes the ids.
std::unique_ptr<UsbDevice> makeLoopbackUsbDevice(const std::string& socketPath);
// The socket paths of a loopback list ("<path>[;<path>...]"), empty parts left out.
std::vector<std::string> splitLoopbackPaths(const std::string& list);
// What a device list shows of a device: its ids and descriptor strings.
struct UsbDescription {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serial;
    std::string product;
    std::string manufacturer;
};
// The ids and strings of the simulated device on one socket path.
UsbStatus describeLoopbackUsbDevice(const std::string& socketPath, UsbDescription& description);

// The wire of the loopback backend. Every message is [kind or status: 1 byte][length: 4 bytes,
// big-endian][payload]. The client sends a request, the device answers with one reply whose first
// byte is a UsbStatus.
namespace usbwire {
enum Op : std::uint8_t {
    Open = 1,     // payload: vendor id (2), product id (2)
    Close = 2,    // no payload
    Write = 3,    // payload: time-out ms (4), data
    Read = 4,     // payload: time-out ms (4), maximum length (4); reply: the data
    DeviceId = 5, // reply: the identification text
    Vendor = 6,   // payload: the 3 request bytes, maximum length (4); reply: the data
    Timeouts = 7, // payload: whole, write, read, between (4 each), retries (4, signed)
    Describe = 8, // no payload, needs no open; reply: vendor id (2), product id (2), then the serial
                  // number, product and manufacturer strings, each ended by a zero byte but the last
                  // present (a reply that stops early leaves the rest empty)
};
// The largest payload either side accepts.
constexpr std::uint32_t kMaxPayload = 64u * 1024 * 1024;
} // namespace usbwire

} // namespace plat
