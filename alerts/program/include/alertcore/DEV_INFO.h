// The device identity record of the alert program's device classes: the device I/O library's. The
// alert program keeps a USB device's product and vendor ids in auxText0 and auxText1, the device ID
// and the extended ID in auxText7 and auxText8, the full model name in preferredModelName and where
// the record came from in auxValue (-1 new, 0 spooler monitor, 1 USB-print monitor, 2 SNMP-agent
// monitor).
#pragma once

#include "DeviceIO/DEV_INFO.h"
#include "DeviceIO/DeviceIORecords.h"

namespace Alert {

using DEV_INFO = ::DEV_INFO;

// The general failure of the device classes.
inline constexpr long kDeviceFailure = DevIO::kDevIOFailed;
// A picture download that could not connect.
inline constexpr long kNoConnection = DevIO::kDevIONoConnection;

} // namespace Alert
