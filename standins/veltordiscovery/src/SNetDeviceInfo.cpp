#include "veltor/SNetDeviceInfo.h"

namespace VeltorFramework::DiscoverySDK {

// Stores what the discovery read.
void SNetDeviceInfo::setFound(const std::wstring& vendor, const std::wstring& model,
                              const std::wstring& serial, const std::wstring& deviceId,
                              const std::wstring& mac)
{
    vendor_ = vendor;
    model_ = model;
    serial_ = serial;
    deviceId_ = deviceId;
    mac_ = mac;
}

} // namespace VeltorFramework::DiscoverySDK
