// The status worker's direct USB port: opened on a device record, it carries vendor read requests.
#pragma once

#include "common/DeviceData.h"

#include "plat/usb.h"

#include <cstdint>
#include <memory>
#include <string>

class UsbStatusPort {
public:
    // Result codes.
    static constexpr std::int32_t kOk = 0;
    static constexpr std::int32_t kNoInterface = static_cast<std::int32_t>(0x8000065Bu);
    static constexpr std::int32_t kNoHandle = static_cast<std::int32_t>(0x80000006u);
    static constexpr std::int32_t kCallFailed = static_cast<std::int32_t>(0x8000001Du);
    static constexpr std::int32_t kCloseFailed = static_cast<std::int32_t>(0x800004CDu);
    // The control code of a vendor read request.
    static constexpr std::uint32_t kIoctlVendorGetCommand = 0x22003C;

    UsbStatusPort() = default;
    ~UsbStatusPort() = default;
    UsbStatusPort(const UsbStatusPort&) = delete;
    UsbStatusPort& operator=(const UsbStatusPort&) = delete;

    // Opens the attached printer-class device the record names by its vendor and product ids.
    std::int32_t Open(const DeviceData& device);
    // One vendor read request: 3 request bytes in, up to replyLength bytes out.
    std::int32_t GetCommand(const void* request, std::uint32_t requestLength, void* reply,
                            std::uint32_t replyLength, std::uint32_t* returned);
    // Closes the handle and forgets it.
    std::int32_t Close();

    bool isOpen() const { return handle_ != nullptr; }
    const std::wstring& name() const { return name_; }

private:
    std::unique_ptr<plat::UsbDevice> handle_;
    std::wstring name_;
};
