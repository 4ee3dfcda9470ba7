// A device probe: the status and identity of one device-list entry, asked of the device.
#pragma once

#include <cstdint>

#include "devicelist/PrinterInfo.h"

class IDeviceInfo {
public:
    virtual ~IDeviceInfo() = default;

    // The device's status code (2 answers, 3 warning, 4 error, 5 no answer) into `status`; `refresh`
    // asks for the full query. True when the code received is 2, 3, 4 or 5.
    virtual bool GetDeviceStatus(int* status, bool refresh) = 0;
    // The same as GetDeviceStatus.
    virtual bool RefreshStatus(int* status, bool refresh) = 0;
    // Asks the device who it is; true when the device was found.
    virtual bool GetDeviceInfo(PrinterInfo* entry, std::int32_t* useEntry) = 0;
    // Copies the probe's record out; 1.
    virtual int GetPrinterInfo(PrinterInfo* out) = 0;
};
