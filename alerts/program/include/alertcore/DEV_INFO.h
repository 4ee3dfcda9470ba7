// The device identity record of the alert program's device classes.
#pragma once

#include <cstdint>
#include <string>

namespace Alert {

struct DEV_INFO {
    std::wstring productId;
    std::wstring vendorId;
    std::wstring printerName;
    std::wstring driverName;
    std::wstring model;
    std::wstring fullModelName;
    std::wstring port;
    std::wstring deviceId;
    std::wstring extendedId;
    std::wstring ipAddress;
    std::wstring readCommunity;
    std::wstring other;
    std::int32_t isUSB = 0;
    // -1 new, 0 spooler monitor, 1 USB-print monitor, 2 SNMP-agent monitor.
    std::int32_t sourceKind = -1;
};

// The general failure of the device classes.
inline constexpr long kDeviceFailure = static_cast<long>(0x8000065B);
// A picture download that could not connect.
inline constexpr long kNoConnection = static_cast<long>(0x8000023A);

} // namespace Alert
