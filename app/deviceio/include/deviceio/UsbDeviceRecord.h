// The device record a USB status read opens.
#pragma once

#include <cstdint>

#include "common/DeviceData.h"

namespace QVR::DeviceIO {

// The selected device when it has these ids, else a USB record with just the ids.
DeviceData usbDeviceRecord(std::uint16_t vendorId, std::uint16_t productId);

} // namespace QVR::DeviceIO
