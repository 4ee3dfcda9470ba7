// A device reached through the outside device-manager library.
#pragma once

#include "device/ISDeviceInfo.h"

namespace VeltorFramework::Common::DM {

using DeviceSelectFlag = std::int32_t; // -1: automatic

class SDMDeviceInfo : public ISIdDeviceInfo {
public:
    SDMDeviceInfo() = default;
    SDMDeviceInfo(std::uint16_t vendor, std::uint16_t product, const wchar_t* model, DeviceSelectFlag select,
                  const wchar_t* library, std::uint8_t acquire)
        : deviceSelect(select), acquireFlags(acquire)
    {
        vendorId = vendor;
        productId = product;
        modelName.assign(model);
        libraryName.assign(library);
    }

    // A packet-based device-manager port over a copy of this description.
    ISDevicePort* createPort() const override;
    void destroyPort(ISDevicePort* port) const override;

    DeviceSelectFlag getDeviceSelect() const { return deviceSelect; }
    void setDeviceSelect(DeviceSelectFlag f) { deviceSelect = f; }
    std::uint32_t getOpenDelay() const { return openDelay; }
    void setOpenDelay(std::uint32_t ms) { openDelay = ms; }
    std::uint32_t getReadDelay() const { return readDelay; }
    void setReadDelay(std::uint32_t ms) { readDelay = ms; }
    std::uint32_t getWriteDelay() const { return writeDelay; }
    void setWriteDelay(std::uint32_t ms) { writeDelay = ms; }
    const SWString& getLibraryName() const { return libraryName; }
    void setLibraryName(const wchar_t* name) { libraryName.assign(name); }
    std::uint8_t getAcquireFlags() const { return acquireFlags; }
    void setAcquireFlags(std::uint8_t f) { acquireFlags = f; }

protected:
    DeviceSelectFlag deviceSelect = -1;
    std::uint32_t openDelay = 0;
    std::uint32_t readDelay = 0;
    std::uint32_t writeDelay = 0;
    SWString libraryName;
    std::uint8_t acquireFlags = 0;
};

} // namespace VeltorFramework::Common::DM
