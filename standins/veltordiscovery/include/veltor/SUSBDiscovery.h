// USB discovery: the port list entry behind a device path, and the identifier's vendor and model.
#pragma once

#include "veltor/SUSBDeviceInfo.h"

namespace VeltorFramework::DiscoverySDK {

class SUSBDiscovery {
public:
    // Fills the info from the attached device with its path; true when one has it.
    bool findDevice(SUSBDeviceInfo& info);
};

} // namespace VeltorFramework::DiscoverySDK
