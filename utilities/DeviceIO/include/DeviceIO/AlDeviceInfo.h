// The library's empty device-information class: construction, destruction and assignment only.
#pragma once

namespace Alert::DevIO {

struct AlDeviceInfo {
    AlDeviceInfo();
    ~AlDeviceInfo();
    AlDeviceInfo(const AlDeviceInfo& other);
    // Copies nothing.
    AlDeviceInfo& operator=(const AlDeviceInfo& other);
};

} // namespace Alert::DevIO
