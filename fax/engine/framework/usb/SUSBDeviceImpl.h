// One USB printing device opened for transfers, and its two channels: the control channel
// (requests on endpoint zero) and the bulk channel (the pipes). A device has at most one channel of
// each kind open; the channels borrow the device while open, and the device refuses to close
// before them.
#pragma once

#include "usb/SUSBHostController.h"

#include "plat/usb.h"

#include <cstdint>
#include <memory>

namespace VeltorFramework::USBSDK {

// Results of the USB layer.
enum SUSBRes : int {
    USB_SUCCESS = 0,
    USB_FAILURE = 1,
    USB_WRONG_STATE = 2, // not open, a second open, an argument the layer cannot carry
    USB_TIMEOUT = 5,
    USB_UNREACHABLE = 6, // no device, or the device went away
    USB_IO_FAILURE = 7,
    USB_BUSY = 8,
    USB_DATA_ERROR = 9,
};

// The USB result of a platform status.
SUSBRes usbResultOf(plat::UsbStatus status);

namespace Inner {

class SUSBDeviceImpl {
public:
    explicit SUSBDeviceImpl(const SUSBDeviceRecord& record) : record_(record) {}
    ~SUSBDeviceImpl();
    SUSBDeviceImpl(const SUSBDeviceImpl&) = delete;
    SUSBDeviceImpl& operator=(const SUSBDeviceImpl&) = delete;

    // Opens the record's device; 2 when already open or the record has no path.
    SUSBRes open();
    // False while not open or while a channel is open.
    bool close();
    bool isOpen() const { return device_ != nullptr; }

private:
    friend class SUSBDeviceControlImpl;
    friend class SUSBInterfaceImpl;

    SUSBDeviceRecord record_;
    std::unique_ptr<plat::UsbDevice> device_;
    bool controlOpen_ = false;
    bool bulkOpen_ = false;
};

class SUSBDeviceControlImpl {
public:
    explicit SUSBDeviceControlImpl(const SSharedPtr<SUSBDeviceImpl>& device) : device_(device) {}
    ~SUSBDeviceControlImpl() { close(); }
    SUSBDeviceControlImpl(const SUSBDeviceControlImpl&) = delete;
    SUSBDeviceControlImpl& operator=(const SUSBDeviceControlImpl&) = delete;

    SUSBRes open();
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    // A vendor (0xC1) or class (0xA1) request to the interface; another type is not sent.
    SUSBRes controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                            std::uint16_t index, void* data, std::uint16_t length, std::uint32_t timeoutMs,
                            std::uint16_t& transferred);

private:
    SSharedPtr<SUSBDeviceImpl> device_;
    plat::UsbDevice* handle_ = nullptr;
};

class SUSBInterfaceImpl {
public:
    explicit SUSBInterfaceImpl(const SSharedPtr<SUSBDeviceImpl>& device) : device_(device) {}
    ~SUSBInterfaceImpl() { close(); }
    SUSBInterfaceImpl(const SUSBInterfaceImpl&) = delete;
    SUSBInterfaceImpl& operator=(const SUSBInterfaceImpl&) = delete;

    SUSBRes open();
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    // One read of at most 4096 bytes.
    SUSBRes bulkRead(void* buffer, std::uint32_t size, std::uint32_t timeoutMs, std::uint32_t& received);
    // The whole buffer in pieces of at most 4096 bytes inside one time budget.
    SUSBRes bulkWrite(const void* data, std::uint32_t length, std::uint32_t timeoutMs,
                      std::uint32_t& written);

private:
    SSharedPtr<SUSBDeviceImpl> device_;
    plat::UsbDevice* handle_ = nullptr;
};

} // namespace Inner
} // namespace VeltorFramework::USBSDK
