// The device data cache: a device's picture, capability document and status-monitor document as
// local files under the suite's data folder, fetched again when the device's state moved on.
#pragma once

#include "common/DeviceData.h"
#include "deviceio/CacheIndex.h"

#include <cstdint>
#include <string>

namespace QVR::DeviceIO {

class DeviceDataCache {
public:
    DeviceDataCache();
    ~DeviceDataCache();
    DeviceDataCache(const DeviceDataCache&) = delete;
    DeviceDataCache& operator=(const DeviceDataCache&) = delete;

    void SetDevice(const DeviceData& record);

    // Path of the device picture, or empty. `statusWord` is set when a step of the picture-name
    // walk fails (1 while the device still answers, 0 when it is unreachable).
    std::wstring GetDeviceImage(std::uint32_t& statusWord);
    // Path of the capability document, or empty; `refreshed` tells whether a fetch was attempted.
    std::wstring GetDeviceCaps(bool& refreshed, bool validate);
    // Path of the status-monitor document, or empty.
    std::wstring GetStatusMonitorXml(bool validate);

    // Whether the device did not deliver its capability document over USB.
    bool UsbReadFailed() const { return m_record.entryflag != 0; }

    // Firmware version by SNMP (text before the first blank, quotes removed).
    bool ReadVersionOid(std::wstring& version);
    // System up-time by SNMP; false when it could not be read.
    bool ReadBootTime(std::wstring& upTimeText, std::uint32_t& ticks);

    // "days:hours:minutes:seconds" as hundredths of a second.
    static std::uint32_t ParseTimeTicksText(const std::wstring& text);
    // Moves a file time back by TimeTicks (hundredths of a second).
    static void SubtractTicks(std::uint64_t& fileTime, std::uint32_t ticks);
    // Four bytes as an unsigned number, byte 0 least significant when lsbFirst.
    static std::uint32_t BytesToUInt32(std::uint32_t& value, const std::uint8_t* bytes, bool lsbFirst);

    // Files of 1024 bytes or less are taken for damaged and fetched again.
    static constexpr std::uintmax_t kSmallestReusedFile = 1025;
    static constexpr const char* kFirmwareOid = "1.3.6.1.4.1.236.11.5.1.1.1.2.0";
    static constexpr const char* kUpTimeOid = "1.3.6.1.2.1.1.3";
    static constexpr const char* kPictureNameOid = "1.3.6.1.4.1.236.11.5.11.64.1.2.1.9";

    struct Request; // one request's paths and present keys (DeviceDataCache.cpp)

private:
    bool Prepare(Request& r, bool validate);
    bool Fetch(Request& r, std::uint32_t* statusWord);
    bool FetchImage(Request& r, std::uint32_t& statusWord);
    bool FetchCaps(Request& r);
    bool FetchStatusMonitor(Request& r);
    // The picture name from the device's picture-name column.
    bool ReadPictureName(std::wstring& name, std::uint32_t& statusWord);
    // The USB picture into a file and the USB capability document.
    bool UsbPicture(const std::wstring& path);
    bool UsbCapabilities(std::wstring& text);
    bool UsbFailed() const { return m_record.entryflag != 0; }
    void SetUsbFailed(bool failed) { m_record.entryflag = failed ? 1 : 0; }
    std::wstring Run(Request& r, bool validate, std::uint32_t* statusWord);

    bool m_isUsb = false;
    std::uint16_t m_vendorId = 0;
    std::uint16_t m_productId = 0;
    std::wstring m_modelName;
    std::wstring m_address;
    std::wstring m_deviceId;
    std::wstring m_extDevId;
    DeviceData m_record;
    CacheIndex m_index;
};

} // namespace QVR::DeviceIO
