// The tray maps of a USB device's tray read, keyed and ordered by tray name.
#pragma once

#include <map>
#include <string>
#include <utility>

namespace QVR::DeviceIO {

// Tray name -> (paper-size name, media-type name).
using TrayMediaMap = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;
// Tray name -> (capacity text, level text).
using TrayCapacityMap = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;

} // namespace QVR::DeviceIO
