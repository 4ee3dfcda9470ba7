// The printer-information group: model, serial number, status and item groups of the "PrinterInfo"
// section, the troubleshooting button and the static network tables; it also decodes the device's
// status for the summary.
#pragma once

#include "DetailGroup.h"

#include <cstdint>
#include <string>

namespace QVR::DetailInfo {

class DetailsPrinterInfo : public DetailGroup {
public:
    int InitGroup(ISubgrpMgr* manager) override;
    // "GROUP_LOAD" and "STATUS_UPDATE"; 0 for any other event.
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    int OnGroupLoad(const wchar_t* data, wchar_t* result);
    int OnSatusUpdate(const wchar_t* data, wchar_t* result);
    // The decoded status: the message (translated) and the level word; true when the decode succeeded.
    bool GetDeviceStatus(std::wstring& message, std::wstring& level, std::wstring& extra,
                         std::int32_t& extraFlag, bool refresh, int* flag);
    // The decoded status read from the device now.
    bool GetStatusText(std::wstring& message, std::wstring& level);
    // Fills the "TABLE_STAT" tables of the section; 1.
    int FillNwInfo(const std::wstring& section, int* flag);

    // Whether decoded messages are translated here (off for a caller that translates on its own thread).
    bool translateMessages = true;
};

} // namespace QVR::DetailInfo
