// What the network discovery found of one device, and the time-outs of its query.
#pragma once

#include <cstdint>
#include <string>

namespace VeltorFramework::DiscoverySDK {

class SNetDeviceInfo {
public:
    void setIpAddress(const std::wstring& address) { address_ = address; }
    void setModelName(const std::wstring& model) { model_ = model; }
    // Time-outs in milliseconds: the whole query, one write, one read, and between them.
    void setTimeout(std::uint32_t ms) { wholeMs_ = ms; }
    void setWriteTimeout(std::uint32_t ms) { writeMs_ = ms; }
    void setReadTimeout(std::uint32_t ms) { readMs_ = ms; }
    void setWriteReadInterval(std::uint32_t ms) { betweenMs_ = ms; }

    const std::wstring& getIpAddress() const { return address_; }
    const std::wstring& getVendorName() const { return vendor_; }
    const std::wstring& getModelName() const { return model_; }
    const std::wstring& getSerialNumber() const { return serial_; }
    const std::wstring& getDeviceId() const { return deviceId_; }
    const std::wstring& getMacAddress() const { return mac_; }
    std::uint32_t getTimeout() const { return wholeMs_; }
    std::uint32_t getReadTimeout() const { return readMs_; }

    // Filled by the discovery.
    void setFound(const std::wstring& vendor, const std::wstring& model, const std::wstring& serial,
                  const std::wstring& deviceId, const std::wstring& mac);

private:
    std::wstring address_;
    std::wstring vendor_;
    std::wstring model_;
    std::wstring serial_;
    std::wstring deviceId_;
    std::wstring mac_;
    std::uint32_t wholeMs_ = 1000;
    std::uint32_t writeMs_ = 200;
    std::uint32_t readMs_ = 200;
    std::uint32_t betweenMs_ = 100;
};

} // namespace VeltorFramework::DiscoverySDK
