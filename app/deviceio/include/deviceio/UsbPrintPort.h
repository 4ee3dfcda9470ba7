// The USB printer interface of one attached device: found by its port name ("USB001") or its ids,
// it carries the printer class's vendor read requests, such as the 8 status bytes.
#pragma once

#include "common/DeviceData.h"

#include "plat/usb.h"
#include "plat/usb_ports.h"

#include <cstdint>
#include <memory>
#include <string>

class UsbPrintPort {
public:
    // Result codes.
    static constexpr std::int32_t kOk = 0;
    static constexpr std::int32_t kNoInterface = static_cast<std::int32_t>(0x8000065Bu);
    static constexpr std::int32_t kNoHandle = static_cast<std::int32_t>(0x80000006u);
    static constexpr std::int32_t kCallFailed = static_cast<std::int32_t>(0x8000001Du);
    static constexpr std::int32_t kCloseFailed = static_cast<std::int32_t>(0x800004CDu);
    static constexpr std::int32_t kNoMoreItems = static_cast<std::int32_t>(0x800010DFu);
    // The control code of a vendor read request.
    static constexpr std::uint32_t kIoctlVendorGetCommand = 0x22003C;

    // What the interface search finds: the attached device behind a port name.
    struct InterfaceDetail {
        plat::UsbPrinterPort port;
    };

    UsbPrintPort() = default;
    ~UsbPrintPort() = default;
    UsbPrintPort(const UsbPrintPort&) = delete;
    UsbPrintPort& operator=(const UsbPrintPort&) = delete;

    // Opens the interface of the record's port name; a record without one opens by its ids.
    std::int32_t Open(const DeviceData& device);
    // Finds the attached printer whose "USB%03d" port name equals `portName` exactly.
    static std::int32_t FindInterfacePath(const std::wstring& portName,
                                          std::unique_ptr<InterfaceDetail>& detail);
    // One vendor read request: 3 request bytes in, up to replyLength bytes out.
    std::int32_t VendorGet(const void* request, std::uint32_t requestLength, void* reply,
                           std::uint32_t replyLength, std::uint32_t* returned);
    // The 8 status bytes (request 02 00 00); kNoInterface when the request fails.
    std::int32_t ReadStatus(std::uint8_t* reply, std::uint32_t length);
    // Closes the handle and forgets it.
    std::int32_t Close();

    bool isOpen() const { return handle_ != nullptr; }
    const std::wstring& name() const { return name_; }

private:
    std::unique_ptr<plat::UsbDevice> handle_;
    std::wstring name_;
};
