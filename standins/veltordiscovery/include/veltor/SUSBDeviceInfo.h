// What the USB discovery found of one device.
#pragma once

#include <cstdint>
#include <string>

namespace VeltorFramework::DiscoverySDK {

class SUSBDeviceInfo {
public:
    // The device path of the port list entry, and the IEEE 1284 identifier read from it.
    void setRegistryPath(const std::wstring& path) { path_ = path; }
    void setDeviceId(const std::wstring& id) { deviceId_ = id; }

    const std::wstring& getRegistryPath() const { return path_; }
    const std::wstring& getSerialNumber() const { return serial_; }
    const std::wstring& getVendorName() const { return vendor_; }
    const std::wstring& getDeviceId() const { return deviceId_; }
    const std::wstring& getModelName() const { return model_; }
    std::uint16_t getVendorId() const { return vendorId_; }
    std::uint16_t getProductId() const { return productId_; }

    // Filled by the discovery.
    void setFound(const std::wstring& serial, const std::wstring& vendor, const std::wstring& model,
                  std::uint16_t vendorId, std::uint16_t productId);

private:
    std::wstring path_;
    std::wstring deviceId_;
    std::wstring serial_;
    std::wstring vendor_;
    std::wstring model_;
    std::uint16_t vendorId_ = 0;
    std::uint16_t productId_ = 0;
};

} // namespace VeltorFramework::DiscoverySDK
