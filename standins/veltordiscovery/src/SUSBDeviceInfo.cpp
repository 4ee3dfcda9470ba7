#include "veltor/SUSBDeviceInfo.h"

namespace VeltorFramework::DiscoverySDK {

// Stores what the discovery found.
void SUSBDeviceInfo::setFound(const std::wstring& serial, const std::wstring& vendor,
                              const std::wstring& model, std::uint16_t vendorId, std::uint16_t productId)
{
    serial_ = serial;
    vendor_ = vendor;
    model_ = model;
    vendorId_ = vendorId;
    productId_ = productId;
}

} // namespace VeltorFramework::DiscoverySDK
