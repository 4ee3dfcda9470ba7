// A device-list entry as the UI manager hands it out, field by field, and back.
#pragma once

#include "common/DeviceData.h"
#include "devicelist/PrinterInfo.h"

// The record of an entry: every field copied into the field of the same meaning.
DeviceData ToDeviceData(const PrinterInfo& entry);
// The entry of a record (what a selection made from a record holds).
PrinterInfo ToPrinterInfo(const DeviceData& record);
