// What the screen-print program reads of the device-task server's records: the monitor record's
// type and, in a USB-print record, the printer's device text and port name; and the model a device
// text names.
#pragma once

#include <cstddef>
#include <string>

#include "plat/types.h"

namespace snaprel {

// The monitor type of a tray-message task; every other type is read as a USB-print record.
inline constexpr DWORD kTrayMessageMonitor = 0x70001;
// The smallest monitor record taken.
inline constexpr std::size_t kMinMonitorRecord = 12;

struct MonitorRecord {
    DWORD type = 0;
    std::wstring deviceText; // the printer's device ID (offset 40), at most 256 characters
    std::wstring portName;   // its port (offset 552), at most 256 characters
};

// The record's fields; false for a record shorter than 12 bytes. A text that does not lie inside the
// record reads as empty.
bool ReadMonitorRecord(const BYTE* record, std::size_t size, MonitorRecord& out);

// The model of a device text: what follows its first "MDL:" up to the field's ";", cut before its
// first blank, white space trimmed ("MDL:AB-100 Series;" gives AB-100, "MDL:AB-200;" AB-200). A text
// without "MDL:" is taken as the model name itself, trimmed.
std::wstring ModelFromDeviceId(const std::wstring& deviceText);

} // namespace snaprel
