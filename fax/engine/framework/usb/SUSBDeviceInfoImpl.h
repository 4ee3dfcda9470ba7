// The record of one USB printing device found by enumeration, shared by descriptions and ports.
#pragma once

#include "core/SString.h"

#include <cstdint>
#include <map>
#include <variant>

namespace VeltorFramework::USBSDK::Inner {

struct SUSBDeviceInfoImpl {
    using Value = std::variant<std::int32_t, std::int64_t, SWString>;

    SWString devicePath;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    SWString serialNumber;
    SWString product;
    SWString manufacturer;
    std::uint8_t configurationCount = 0;
    SWString deviceId;
    std::map<std::wstring, Value> miscInfo;
    bool valid = false;

    // Back to the empty record (path, identifiers, strings, device ID, valid).
    void reset()
    {
        devicePath.clear();
        vendorId = 0;
        productId = 0;
        serialNumber.clear();
        product.clear();
        manufacturer.clear();
        deviceId.clear();
        valid = false;
    }
};

} // namespace VeltorFramework::USBSDK::Inner
