// The device-task records of the alert system: the monitor records of status tasks (USB print and
// SNMP agent), spooler, merge, custom timer and tray tasks, the two action records, and the status
// codes sent to the alert program. Every record is little-endian and zero-filled before its fields
// are written; wide texts are UTF-16LE, narrow ones UTF-8.
//
// A writer takes a buffer and its size in and out: with a null buffer, a size below the record's
// or a text longer than its field it writes nothing, leaves the size and answers false; otherwise
// it sets the size to the record's and answers true. A text that names what is watched (a port, an
// address, a community, a file, a registry key) is never cut, so a cut value can never watch
// another device; only the tooltip is cut, at a character boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plat/guid.h"
#include "plat/types.h"

namespace Tav {
// A monitor record is never shorter than its header.
inline constexpr ULONG MIN_MONITOR_SIZE = 12;
// The version of every record the alert system writes.
inline constexpr std::uint32_t RECORD_VERSION = 0x10000;
// What callers hand the writers: monitor and action buffers.
inline constexpr ULONG MONITOR_BUFFER_SIZE = 4096;
inline constexpr ULONG ACTION_BUFFER_SIZE = 2048;
} // namespace Tav

enum TavMonitorType : std::uint32_t {
    TAV_MONITOR_TYPE_SPOOLER = 0x10000,
    TAV_MONITOR_TYPE_USB_PRINT = 0x20001,
    TAV_MONITOR_TYPE_SNMPAGENT = 0x30000,
    TAV_MONITOR_TYPE_TRAY_ICON = 0x50000,
    TAV_MONITOR_TYPE_TRAY_MENU = 0x50001,
    TAV_MONITOR_TYPE_MERGE = 0x60000,
    TAV_MONITOR_TYPE_MSG_TRAY = 0x70001,
    TAV_MONITOR_TYPE_CUSTOM_DEVICEALERT = 0xFF0003,
    TAV_MONITOR_TYPE_CUSTOM_EMAILALERT = 0xFF0004,
};

// The device states a status task reports.
enum TavStatusMask : std::uint8_t {
    TAV_STATUS_MASK_INFORMATION = 1,
    TAV_STATUS_MASK_WARNING = 2,
    TAV_STATUS_MASK_ERROR = 4,
};

// What the alert configuration library tells the alert program through OnStatusNotify.
inline constexpr ULONG TAV_STATUS_TASK_REMOVED = 0xFF0005;
inline constexpr ULONG TAV_STATUS_QUIT = 0xFF0006;

// The alert program's class, named by every task of the alert system.
inline constexpr CLSID CLSID_QVRAlert = plat::com::guid("{CE7CC1F0-8F55-4BFE-9811-76AA0A033920}");

class TavRecords {
public:
    static constexpr ULONG kSpoolerSize = 1552;
    static constexpr ULONG kUSBPrintSize = 1844;
    static constexpr ULONG kSNMPAgentSize = 980;
    static constexpr ULONG kTraySize = 1332;
    static constexpr ULONG kMergeSize = 1044;
    static constexpr ULONG kCustomSize = 32;
    static constexpr ULONG kInvokeActionSize = 44;
    static constexpr ULONG kMergeActionSize = 28;
    static constexpr ULONG kMaxMergeTasks = 256;
    // Where a status record keeps its TavStatusMask.
    static constexpr std::size_t kUSBMaskOffset = 1588;
    static constexpr std::size_t kSNMPMaskOffset = 724;
    // Every status task polls at this interval.
    static constexpr std::uint32_t kStatusPollingMs = 5000;
    // The OID an SNMP status task reads.
    static constexpr const char* kStatusOid = "1.3.6.1.4.1.236.11.5.1.1.9.15.0";

    // A USB print status record: the model name with blanks trimmed at both ends, the port.
    static bool FillUSBPrintMonitor(BYTE* buffer, ULONG* size, std::wstring_view modelName,
                                    std::wstring_view portName, std::uint8_t mask);
    // An SNMP agent status record: the device's address and the read community ("public" for
    // an empty one).
    static bool FillSNMPAgentMonitor(BYTE* buffer, ULONG* size, std::string_view address,
                                     std::string_view community, std::uint8_t mask);
    // A spooler record for a printer.
    static bool FillSpoolerMonitor(BYTE* buffer, ULONG* size, std::uint32_t eventMask,
                                   std::wstring_view printerName, std::wstring_view driverName,
                                   std::wstring_view portName);
    // A merge record over the first `count` task numbers of `tasks` (null with count 0); more
    // than 256 is refused.
    static bool FillMergeMonitor(BYTE* buffer, ULONG* size, std::uint32_t intervalMs, ULONG count,
                                 const ULONG* tasks);
    // A custom timer record of the type (0xFF0003 or 0xFF0004) naming the timer monitor.
    static bool FillCustomMonitor(BYTE* buffer, ULONG* size, std::uint32_t type, std::uint32_t intervalMs);
    // A tray icon or tray menu record.
    static bool FillTrayMonitor(BYTE* buffer, ULONG* size, std::uint32_t type, std::int32_t iconId,
                                std::int32_t iconIndex, std::wstring_view iconPath, std::wstring_view tooltip,
                                std::wstring_view menuKey);
    // The action that wakes `actionClass` for the suite's product.
    static bool FillInvokeAction(BYTE* buffer, ULONG* size, const CLSID& actionClass = CLSID_QVRAlert);
    // A merge task's action: the product and no class.
    static bool FillMergeAction(BYTE* buffer, ULONG* size);

    // The type of a monitor record; none for one shorter than its header.
    static std::optional<std::uint32_t> MonitorType(const BYTE* record, ULONG size);
    // Sets bits 1 and 2 of a status record's mask from `mask` and keeps bit 0; false for a record
    // of another type or one too short to hold the mask.
    static bool SetStatusMask(BYTE* record, ULONG size, std::uint8_t mask);

    struct USBPrint {
        std::wstring modelName;
        std::wstring portName;
        std::uint8_t mask = 0;
    };
    struct SNMPAgent {
        std::string address;
        std::uint8_t mask = 0;
    };
    struct Spooler {
        std::wstring printerName;
        std::wstring portName;
    };
    // The fields the alert program reads; none for a record of another type or a short one.
    static std::optional<USBPrint> ReadUSBPrintMonitor(const BYTE* record, ULONG size);
    static std::optional<SNMPAgent> ReadSNMPAgentMonitor(const BYTE* record, ULONG size);
    static std::optional<Spooler> ReadSpoolerMonitor(const BYTE* record, ULONG size);
};
