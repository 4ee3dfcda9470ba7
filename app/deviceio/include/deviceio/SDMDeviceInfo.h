// The framework's description of a USB device reached through the device manager.
#pragma once

#include "deviceio/ISDeviceInfo.h"

#include <cstdint>
#include <string>

namespace VeltorFramework::Common::DM {

class SDMDeviceInfo : public ISDeviceInfo {
public:
    SDMDeviceInfo() = default;
    SDMDeviceInfo(std::uint16_t vendorId, std::uint16_t productId, std::wstring path,
                  std::uint32_t selectFlag, std::wstring model, std::uint8_t flags);
    SDMDeviceInfo(const SDMDeviceInfo&) = default;
    SDMDeviceInfo& operator=(const SDMDeviceInfo&) = default;

    // A plain description creates no port; the descriptions derived from it do.
    ISDevicePort* CreatePort() override;
    void DestroyPort(ISDevicePort* port) override;

    virtual const std::wstring& getModelName() const;
    virtual void setModelName(const wchar_t* model);
    virtual void setModelName(const std::wstring& model);
    virtual std::uint16_t getVendorId() const;
    virtual void setVendorId(std::uint16_t vendorId);
    virtual std::uint16_t getProductId() const;
    virtual void setProductId(std::uint16_t productId);

    const std::wstring& getPath() const { return path_; }
    std::uint32_t getSelectFlag() const { return selectFlag_; }
    std::uint8_t getFlags() const { return flags_; }

private:
    std::uint16_t vendorId_ = 0;
    std::uint16_t productId_ = 0;
    std::wstring path_;
    std::uint32_t selectFlag_ = 0;
    std::wstring model_;
    std::uint8_t flags_ = 0;
};

} // namespace VeltorFramework::Common::DM
