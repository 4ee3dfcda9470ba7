// The detail commands of a USB device: one handler per command name, answered from the device
// record, the status bytes and trays the USB device reads, the status-monitor document or a fixed text.
#pragma once

#include "DetailResults.h"
#include "common/DeviceData.h"
#include "deviceio/QVRDevice.h"
#include "deviceio/StatusMonitorInfoReader.h"
#include "deviceio/TrayMaps.h"

#include <cstdint>
#include <map>
#include <string>

namespace QVR::DetailInfo {

class DetailedInfo_USBCom {
public:
    DetailedInfo_USBCom();
    virtual ~DetailedInfo_USBCom();
    DetailedInfo_USBCom(const DetailedInfo_USBCom&) = delete;
    DetailedInfo_USBCom& operator=(const DetailedInfo_USBCom&) = delete;

    // Runs the command's handler with `out` (the results, or an int flag for "TrayInfo/Supported");
    // 0 for an unknown command.
    virtual int Dispatch(const std::wstring& command, int unused, void* out);

    // Takes the device; reads the trays and resets the network texts unless `keepTables`. 0 for a
    // device that does not answer.
    int SetDeviceInfo(const DeviceData& record, bool keepTables);
    // The command's answer into `results`; false when nothing was answered.
    bool ExecuteCmd(const std::wstring& command, DetailResults* results);
    // Copies `length` of the record's stored status bytes; 0 for a null buffer.
    int GetStatusBytes(std::uint8_t* out, int length);

    void RefreshTrays();
    void ResetNetworkInfo();

    QVR::DeviceIO::StatusMonitorInfoReader& StatusReader() { return m_reader; }
    const DeviceData& Device() const { return m_device; }

    // The handlers of the command table.
    bool OnImage(const std::wstring& command, DetailResults& r);
    bool OnModel(const std::wstring& command, DetailResults& r);
    bool OnStatus(const std::wstring& command, DetailResults& r);
    bool OnPort(const std::wstring& command, DetailResults& r);
    bool OnPrinterName(const std::wstring& command, DetailResults& r);
    bool OnPrinterLocation(const std::wstring& command, DetailResults& r);
    bool OnNetworkInfo(const std::wstring& command, DetailResults& r);
    bool OnTonerName(const std::wstring& command, DetailResults& r);
    bool OnTonerID(const std::wstring& command, DetailResults& r);
    bool OnTonerPercentage(const std::wstring& command, DetailResults& r);
    bool OnTonerPages(const std::wstring& command, DetailResults& r);
    bool OnTrayName(const std::wstring& command, DetailResults& r);
    bool OnTrayType(const std::wstring& command, DetailResults& r);
    bool OnTraySize(const std::wstring& command, DetailResults& r);
    bool OnPaperCapacity(const std::wstring& command, DetailResults& r);
    bool OnPaperLevel(const std::wstring& command, DetailResults& r);
    bool OnTraySupported(std::int32_t& flag);

    // Test seam: the tray maps as a tray read would leave them.
    void SetTrays(const QVR::DeviceIO::TrayMediaMap& sizeType,
                  const QVR::DeviceIO::TrayCapacityMap& capacity);

private:
    using Handler = bool (DetailedInfo_USBCom::*)(const std::wstring&, DetailResults&);
    static const std::map<std::wstring, Handler>& CommandTable();
    // One result per tray of the fixed order, from the size-and-type map.
    void FixedOrderTrays(const wchar_t* prefix, int field, DetailResults& r);
    // One result per tray of the capacity order, from the capacity-and-level map.
    void CapacityOrderTrays(bool level, DetailResults& r);

    DeviceData m_device;
    QVR::DeviceIO::QVRDevice m_usb;
    std::wstring m_network[9];
    std::wstring m_document;
    QVR::DeviceIO::TrayMediaMap m_sizeType;
    QVR::DeviceIO::TrayCapacityMap m_capacity;
    bool m_traysSupported = true;
    QVR::DeviceIO::StatusMonitorInfoReader m_reader;
};

} // namespace QVR::DetailInfo
