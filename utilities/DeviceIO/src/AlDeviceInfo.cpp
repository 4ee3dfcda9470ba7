#include "DeviceIO/AlDeviceInfo.h"

namespace Alert::DevIO {

// Nothing to make.
AlDeviceInfo::AlDeviceInfo() = default;

// Nothing to release.
AlDeviceInfo::~AlDeviceInfo() = default;

// Nothing to copy.
AlDeviceInfo::AlDeviceInfo(const AlDeviceInfo&) {}

// Nothing to copy.
AlDeviceInfo& AlDeviceInfo::operator=(const AlDeviceInfo&)
{
    return *this;
}

} // namespace Alert::DevIO
