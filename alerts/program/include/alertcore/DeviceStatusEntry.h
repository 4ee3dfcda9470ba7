// A device with its current status: the decoded text, the 8 raw bytes, its display name and picture.
#pragma once

#include <string>

#include "alertcore/DEV_INFO.h"

namespace Alert {

struct DeviceStatusEntry {
    DEV_INFO device;
    std::wstring statusText;
    unsigned char status[8] = {};
    std::wstring displayName;
    std::wstring image;
};

} // namespace Alert
