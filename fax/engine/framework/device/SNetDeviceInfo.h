// A network device's description: addresses, port and what discovery learnt of it. Makes no port.
#pragma once

#include "device/ISDeviceInfo.h"

namespace VeltorFramework::Common::Net {

class SNetDeviceInfo : public ISDeviceInfo {
public:
    SNetDeviceInfo() = default;
    SNetDeviceInfo(const SNetDeviceInfo&) = default;
    SNetDeviceInfo& operator=(const SNetDeviceInfo&) = default;

    ISDevicePort* createPort() const override { return nullptr; }
    void destroyPort(ISDevicePort*) const override {}

    const SWString& getIpAddress() const { return ipAddress; }
    void setIpAddress(const wchar_t* text) { ipAddress.assign(text); }
    const SWString& getLinkLocalAddress() const { return linkLocalAddress; }
    void setLinkLocalAddress(const wchar_t* text) { linkLocalAddress.assign(text); }
    const SWString& getLocalAddress() const { return localAddress; }
    void setLocalAddress(const wchar_t* text) { localAddress.assign(text); }
    std::uint32_t getPort() const { return port; }
    void setPort(std::uint32_t p) { port = p; }
    const SWString& getModelName() const { return modelName; }
    void setModelName(const wchar_t* text) { modelName.assign(text); }
    const SWString& getVendorName() const { return vendorName; }
    void setVendorName(const wchar_t* text) { vendorName.assign(text); }
    const SWString& getSerialNumber() const { return serialNumber; }
    void setSerialNumber(const wchar_t* text) { serialNumber.assign(text); }
    const SWString& getDescription() const { return description; }
    void setDescription(const wchar_t* text) { description.assign(text); }
    const SWString& getDeviceId() const { return deviceId; }
    void setDeviceId(const wchar_t* text) { deviceId.assign(text); }
    const SWString& getLocation() const { return location; }
    void setLocation(const wchar_t* text) { location.assign(text); }
    const SWString& getHostName() const { return hostName; }
    void setHostName(const wchar_t* text) { hostName.assign(text); }
    std::int32_t getInterfaceCount() const { return interfaceCount; }
    void setInterfaceCount(std::int32_t n) { interfaceCount = n; }
    const SWString& getMacAddress() const { return macAddress; }
    void setMacAddress(const wchar_t* text) { macAddress.assign(text); }

protected:
    SWString ipAddress;
    SWString linkLocalAddress;
    SWString localAddress;
    std::uint32_t port = 0;
    SWString modelName;
    SWString vendorName;
    SWString serialNumber;
    SWString description;
    SWString deviceId;
    SWString location;
    SWString hostName;
    std::int32_t interfaceCount = 0;
    SWString macAddress;
};

} // namespace VeltorFramework::Common::Net
