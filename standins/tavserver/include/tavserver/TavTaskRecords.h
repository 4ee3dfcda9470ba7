// The reader of the records a task is created or changed with: sizes, the monitor type, the class a
// custom monitor record names with its interval, and the class the action record starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "plat/guid.h"
#include "plat/types.h"

struct TavTaskSpec {
    std::uint32_t monitorType = 0;
    // Custom monitors: the in-process class the record names and the interval it is signalled at.
    std::optional<CLSID> monitorClass;
    std::uint32_t intervalMs = 0;
    // The class whose task-notification callback takes the task's events.
    CLSID actionClass{};
};

class TavTaskRecords {
public:
    static constexpr std::size_t kMinRecord = 12;
    static constexpr std::size_t kMaxRecord = 4096;
    static constexpr std::size_t kActionSize = 44;
    static constexpr std::size_t kCustomSize = 32;
    static constexpr std::uint32_t kDeviceAlertType = 0xFF0003;
    static constexpr std::uint32_t kEmailAlertType = 0xFF0004;
    // Custom monitors are signalled at most this often.
    static constexpr std::uint32_t kMinIntervalMs = 1000;

    // Reads a monitor record: E_INVALIDARG for a size outside 12..4096 bytes or a custom record
    // without its class.
    static HRESULT ReadMonitor(const BYTE* record, std::size_t size, TavTaskSpec& spec);
    // Reads an action record: E_INVALIDARG for a size outside 44..4096 bytes or no class.
    static HRESULT ReadAction(const BYTE* record, std::size_t size, TavTaskSpec& spec);
    // Whether a monitor type is run by a custom monitor class.
    static bool IsCustom(std::uint32_t type) { return type == kDeviceAlertType || type == kEmailAlertType; }
};
