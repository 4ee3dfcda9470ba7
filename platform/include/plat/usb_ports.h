// The printer-class USB devices attached now, each with a port number that stays with the device.
//
// A device is known by its vendor id, product id and serial number; the first time one is seen it
// gets the next free number, kept in the machine registry store (in the user's own where the user may
// not write the machine's), so "USB%03d" names it across runs and re-plugs. The loopback backend
// (QVR_USB_BACKEND=loopback:<path>[;<path>...]) lists every simulated device it is given; the real backend
// lists devices with a printer interface.
#pragma once

#include "plat/usb.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct UsbPrinterPort {
    std::uint32_t portNumber = 0;
    std::wstring portName; // "USB" and the number in three digits or more
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serial;
    std::string product;      // the device's product string; empty when it has none
    std::string manufacturer; // its manufacturer string; empty when it has none
    std::string path;         // "loopback:<socket path>" or "libusb:<bus>:<address>"
};

// The attached printer-class devices, in the order of their port numbers.
std::vector<UsbPrinterPort> listUsbPrinterPorts();
// The port number kept for the device (the machine's, else the user's), a new one when it has none
// yet; 0 when neither store can keep one.
std::uint32_t usbPortNumberFor(std::uint16_t vendorId, std::uint16_t productId, const std::string& serial);
// The port name of the first device known to the stores with this serial number (the machine's
// first); empty when none.
std::wstring usbPortNameForSerial(const std::string& serial);
// "USB" and the number, at least three digits.
std::wstring usbPortName(std::uint32_t number);
// A device for the port, opened; null when it cannot be opened.
std::unique_ptr<UsbDevice> openUsbPrinterPort(const UsbPrinterPort& port);
// The same, with the backend's status of the open.
std::unique_ptr<UsbDevice> openUsbPrinterPort(const UsbPrinterPort& port, UsbStatus& status);

// The real backend's printer-class devices: ids, strings and "libusb:" path (no port numbers).
std::vector<UsbPrinterPort> listLibusbPrinters();

// Printer-class devices as they come and go. The real backend wakes on libusb's hotplug events (and
// looks once a second where libusb has none); the loopback backend's list is looked at once a
// second. A device is known by its path and port number; the devices attached when watching starts
// are not reported.
class UsbPrinterWatcher {
public:
    enum class Change { Arrival, Removal };
    // Runs on the watcher's own thread.
    using Callback = std::function<void(Change change, const UsbPrinterPort& port)>;

    UsbPrinterWatcher();
    // Stops and joins the watcher.
    ~UsbPrinterWatcher();
    UsbPrinterWatcher(const UsbPrinterWatcher&) = delete;
    UsbPrinterWatcher& operator=(const UsbPrinterWatcher&) = delete;

    // Lists the devices attached now and starts watching; false when it watches already.
    bool start(Callback callback);
    // Ends the watch and waits for its thread (at most one look and one callback more).
    void stop();
    bool running() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

namespace detail {
// Waits for libusb's hotplug events and calls `changed` after each, until `stop` holds (looked at
// at least twice a second); false at once when libusb cannot report them.
bool watchLibusbHotplug(const std::function<bool()>& stop, const std::function<void()>& changed);
} // namespace detail

} // namespace plat
