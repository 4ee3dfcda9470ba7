// The device's date and time over USB: the document command with operation 03, answered by a
// 10-byte header announcing the length and the UTF-8 clock document.
#pragma once

#include <cstdint>
#include <string>

#include "deviceio/QVRUSBDevInfo.h"

namespace QVR::DeviceIO {

class UsbDateTime {
public:
    // The request bytes.
    static constexpr std::uint8_t kRequest[10] = {0x1B, 0x24, 0xF5, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    // The longest clock document taken; a longer announcement is refused.
    static constexpr std::uint32_t kMaxReply = 64 * 1024;
    static constexpr std::uint32_t kWriteTimeoutMs = 1000;
    static constexpr std::uint32_t kReadTimeoutMs = 5000;

    // Asks the device for its clock document into `body`; false when the port does not open, a
    // transfer fails, the length is beyond kMaxReply or the body ends before the length.
    static bool Read(QVRUSBDevInfo info, std::string& body);
};

} // namespace QVR::DeviceIO
