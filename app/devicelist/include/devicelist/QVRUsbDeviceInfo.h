// The USB device probe: the port list entry of the entry's port, its IEEE 1284 identifier, the
// printer class's vendor requests for status and extended identifier.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devicelist/IDeviceInfo.h"
#include "devicelist/PrinterInfo.h"
#include "plat/usb.h"
#include "veltor/SUSBDiscovery.h"

class QVRUsbDeviceInfo : public IDeviceInfo {
public:
    // An open device, or none.
    using Handle = std::unique_ptr<plat::UsbDevice>;

    // A probe on its own record.
    QVRUsbDeviceInfo();
    // A probe on the caller's entry, which outlives the probe and is never freed by it.
    explicit QVRUsbDeviceInfo(PrinterInfo* entry);
    ~QVRUsbDeviceInfo() override;
    QVRUsbDeviceInfo(const QVRUsbDeviceInfo&) = delete;
    QVRUsbDeviceInfo& operator=(const QVRUsbDeviceInfo&) = delete;

    bool GetDeviceStatus(int* status, bool refresh) override;
    bool RefreshStatus(int* status, bool refresh) override;
    bool GetDeviceInfo(PrinterInfo* entry, std::int32_t* useEntry) override;
    int GetPrinterInfo(PrinterInfo* out) override;

    // The IEEE 1284 identifier of an open device; 1 when read.
    static int GetDeviceID(plat::UsbDevice* handle, std::wstring& id);
    // The device on the port (the whole name, letter case aside), opened; its path into `path`.
    static Handle GetUSBDevicePath(const std::wstring& model, const std::wstring& port, std::wstring& path);
    // As GetUSBDevicePath, and its identifier; none when the identifier cannot be read.
    static Handle GetUSBDeviceID(const std::wstring& model, const std::wstring& port, std::wstring& id,
                                 std::wstring& path);
    // Reads the 8 status bytes, closes the device and decodes the first byte: 2, 3, 4, or 5.
    static int GetUSBPrinterStatus(Handle& handle, std::uint8_t* raw);
    // Reads the extended identifier when the identifier asks for one ("EXT"); 1 when it was read.
    static int GetExtentedDeviceID(Handle& handle, const std::wstring& id, std::wstring& text);
    // Opens the record's port and reads its status; 1 when the device could be opened.
    int ReadUSBStatus(int* status);

private:
    PrinterInfo* m_record;
    std::int32_t m_queried = 0;
    std::int32_t m_found = 0;
    std::int32_t m_statusCode = 5;
    VeltorFramework::DiscoverySDK::SUSBDiscovery m_discovery;
    PrinterInfo m_ownRecord;
};
