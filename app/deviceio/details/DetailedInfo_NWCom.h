// The detail commands of a network device: most through the OID table, some from the device record,
// the device list, the status-monitor document or SNMP reads of their own.
#pragma once

#include "DetailResults.h"
#include "common/DeviceData.h"
#include "deviceio/OIDInterpreter.h"
#include "deviceio/StatusMonitorInfoReader.h"

#include <cstdint>
#include <string>

namespace QVR::DetailInfo {

class DetailedInfo_NWCom : public QVR::DeviceIO::OIDInterpreter {
public:
    DetailedInfo_NWCom();
    ~DetailedInfo_NWCom() override;

    // Takes the device and its address.
    int SetDeviceInfo(const DeviceData& record);
    // Answers the command into `results`; sets `*noAnswer` when the device does not answer.
    bool ExecuteCmd(const std::wstring& command, DetailResults* results, int* noAnswer, int unused = 0);
    // Copies `length` of the record's stored status bytes; 0 for a null buffer.
    int GetStatusBytes(std::uint8_t* out, int length);
    // The device's date and time as year-month-day hour:minute.
    bool ReadDeviceSystemDate(std::wstring& out);
    // "%d-%d-%d %d:%d" from the numbers of a date text; false (text kept) with fewer than six.
    static bool FormatSystemDate(std::wstring& text);

    bool OnTonerName(const std::wstring& command, DetailResults& results);
    bool OnTonerID(const std::wstring& command, DetailResults& results);
    bool OnTonerPercentage(const std::wstring& command, DetailResults& results);
    bool GetMacAddress(const std::wstring& command, DetailResults& results, int* noAnswer);
    // One object's text over SNMP (up to 4 tries); false when no octet string came.
    bool GetOidString(const std::wstring& address, const std::string& oid, std::wstring& out);
    bool ReadLocation(const std::wstring& address, std::wstring& out);

    // The reader of the device's status-monitor document.
    QVR::DeviceIO::StatusMonitorInfoReader& StatusReader() { return m_reader; }
    const DeviceData& Device() const { return m_device; }

private:
    // A table read; a failed one sets the no-answer flag when the device's status object is silent.
    bool ReadTable(const std::wstring& command, DetailResults& results, int* noAnswer);

    DeviceData m_device;
    std::wstring m_document;
    QVR::DeviceIO::StatusMonitorInfoReader m_reader;
};

// The stored 8 status bytes of a record.
void StoredStatusBytes(const DeviceData& record, std::uint8_t (&out)[8]);

} // namespace QVR::DetailInfo
