// A device with its current status: the decoded text, the 8 raw bytes, its display name (its
// model's), its own name (to tell two of one model apart) and picture.
#pragma once

#include <string>

#include "alertcore/DEV_INFO.h"

namespace Alert {

struct DeviceStatusEntry {
    DEV_INFO device;
    std::wstring statusText;
    unsigned char status[8] = {};
    std::wstring displayName;
    std::wstring deviceName; // its printer's name; empty when only its address names it
    std::wstring image;
};

} // namespace Alert
