// The description of one USB device: vendor and product ids, model name and the IEEE 1284
// identification text read from the device. It creates the device-manager ports that reach the
// device and carries the vendor information reads.
#pragma once

#include "deviceio/DeviceStatusBytes.h"
#include "deviceio/PaperSizeTable.h"
#include "deviceio/SDMDeviceInfo.h"
#include "deviceio/TrayMaps.h"

#include <cstdint>
#include <string>

namespace QVR::DeviceIO {

class QVRDMDevPort;

class QVRUSBDevInfo : public VeltorFramework::Common::DM::SDMDeviceInfo {
public:
    // Describes the device and reads its identification from it.
    QVRUSBDevInfo(std::uint16_t vendorId, std::uint16_t productId, const std::wstring& modelName);
    // No device access: the identification is a single blank.
    QVRUSBDevInfo();
    explicit QVRUSBDevInfo(const VeltorFramework::Common::DM::SDMDeviceInfo& base);
    QVRUSBDevInfo(const QVRUSBDevInfo&) = default;
    QVRUSBDevInfo& operator=(const QVRUSBDevInfo&) = default;
    ~QVRUSBDevInfo() override = default;

    // A new port for a copy of this object, owned by the caller until releasePort.
    VeltorFramework::Common::ISDevicePort* CreatePort() override;
    void DestroyPort(VeltorFramework::Common::ISDevicePort* port) override;

    bool HasPortOpenError() const { return portOpenError_ != 0; }
    // Whether the port did not open because another program or user holds the device.
    bool IsPortBusy() const { return portBusy_; }
    const std::wstring& GetDeviceId() const { return deviceId_; }

    // Reads the identification text from the device; always true.
    bool getDeviceIdFromDevice();
    // True when the device answers vendor request 0x04 with 1 in byte 7.
    bool ReadVendorFlag();

    // Vendor information reads.
    bool ReadDeviceStatus(DeviceStatusBytes& statusBytes);
    bool ReadScanStatus(std::uint8_t statusBytes[8]);
    bool ReadFirmwareVersion(const std::wstring& identification, std::wstring& version);
    bool ReadStatusDocument(std::wstring& document, bool toFile, const std::wstring& filePath);
    bool ReadScanDocument(std::wstring& document, bool toFile, const std::wstring& filePath);

    // Tray reads (vendor request 0x0A) and the paper-size table they consult.
    bool LookupDocumentPaperName(std::uint8_t code, std::wstring& name);
    bool BuildTrayTable(TrayMediaMap& trays, bool& supported);
    bool ReadTray34Info(TrayMediaMap& trays);
    bool ReadTray5Info(TrayMediaMap& trays);
    bool ReadManualFeederInfo(TrayMediaMap& trays);
    bool ReadTrayCapacities(TrayCapacityMap& capacities);
    void SetPaperSizeTable(const PaperSizeTable& table) { paperSizeTable_ = table; }

    // The longest identification text taken from a device.
    static constexpr std::uint32_t kMaxDeviceIdLength = 0xFFFF;
    // The longest scan status document read.
    static constexpr std::int32_t kMaxScanDocument = 51199;
    // The longest status document the 16-bit chunk numbers can carry.
    static constexpr std::int32_t kMaxStatusDocument = 0xFFFF * 255 - 1;

private:
    // Opens a device-manager port with acquisition; null (and the port released) when that fails.
    QVRDMDevPort* openPort();

    std::wstring deviceId_;
    std::uint32_t portOpenError_ = 0;
    bool portBusy_ = false;
    PaperSizeTable paperSizeTable_;
};

} // namespace QVR::DeviceIO
