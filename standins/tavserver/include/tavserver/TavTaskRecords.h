// The reader of the records a task is created or changed with: sizes, the monitor type, the class a
// custom monitor record names with its interval, the tasks a merge record lists with its interval,
// the printer changes a spooler record watches, and the class the action record starts (a merge
// task's action names none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plat/guid.h"
#include "plat/types.h"

// What an SNMP agent status task reads of its device: the address and read community, the object
// that holds the 8 status bytes, and the mask byte whose level bits select the states reported.
struct TavStatusTarget {
    std::string address;
    std::string community;
    std::string oid;
    std::uint8_t mask = 0;
};

// What a spooler task watches: the printer-change flags of its mask (added 0x1, set 0x2, deleted
// 0x4), of the printer it names or, when it names none, of every printer.
struct TavSpoolerFilter {
    std::uint32_t mask = 0;
    std::wstring printer;
};

struct TavTaskSpec {
    std::uint32_t monitorType = 0;
    // Custom monitors: the in-process class the record names and the interval it is signalled at.
    std::optional<CLSID> monitorClass;
    std::uint32_t intervalMs = 0;
    // SNMP agent status monitors: the device polled every intervalMs.
    std::optional<TavStatusTarget> status;
    // SNMP agent scan monitors: the device's scan-request address polled every intervalMs.
    std::optional<TavStatusTarget> scanRequest;
    // Spooler monitors: the changes watched.
    std::optional<TavSpoolerFilter> spooler;
    // Merge monitors: the tasks whose events are gathered (intervalMs is the merge interval).
    std::optional<std::vector<ULONG>> mergeList;
    // The class whose task-notification callback takes the task's events.
    CLSID actionClass{};
};

class TavTaskRecords {
public:
    static constexpr std::size_t kMinRecord = 12;
    static constexpr std::size_t kMaxRecord = 4096;
    static constexpr std::size_t kActionSize = 44;
    static constexpr std::size_t kCustomSize = 32;
    static constexpr std::size_t kMergeActionSize = 28;
    static constexpr std::uint32_t kMergeType = 0x60000;
    static constexpr std::size_t kMergeListOffset = 20;
    static constexpr std::uint32_t kMaxMergeTasks = 256;
    static constexpr std::uint32_t kDeviceAlertType = 0xFF0003;
    static constexpr std::uint32_t kEmailAlertType = 0xFF0004;
    static constexpr std::uint32_t kSpoolerType = 0x10000;
    static constexpr std::size_t kSpoolerMaskOffset = 12;
    static constexpr std::size_t kSpoolerPrinterOffset = 16;
    static constexpr std::size_t kSpoolerTextChars = 256;
    static constexpr std::uint32_t kSnmpAgentType = 0x30000;
    static constexpr std::size_t kSnmpAgentSize = 980;
    static constexpr std::uint32_t kStatusRecordVersion = 0x10000;
    static constexpr std::size_t kSnmpMaskOffset = 724;
    static constexpr std::uint32_t kScanRecordVersion = 0x10001;
    static constexpr const char* kScanRequestObject = "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2";
    // Custom monitors are signalled at most this often.
    static constexpr std::uint32_t kMinIntervalMs = 1000;

    // Reads a monitor record: E_INVALIDARG for a size outside 12..4096 bytes, a custom record
    // without its class, an SNMP agent status record shorter than 980 bytes, or a merge record
    // whose list does not fit it or holds over 256 tasks, or a spooler record without its mask.
    static HRESULT ReadMonitor(const BYTE* record, std::size_t size, TavTaskSpec& spec);
    // Reads an action record for the monitor `spec` holds: E_INVALIDARG for a size outside
    // 44..4096 bytes or no class; a merge task's record is at least 28 bytes and names no class.
    static HRESULT ReadAction(const BYTE* record, std::size_t size, TavTaskSpec& spec);
    // The product an action record names at 12; none for a record too short.
    static std::optional<GUID> ActionProduct(const std::vector<BYTE>& action);
    // Whether a monitor type is run by a custom monitor class.
    static bool IsCustom(std::uint32_t type) { return type == kDeviceAlertType || type == kEmailAlertType; }
};
