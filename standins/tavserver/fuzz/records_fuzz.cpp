// The daemon's reader of incoming records: any bytes as a monitor record and as an action record.
#include "tavserver/TavTaskRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TavTaskSpec spec;
    if (SUCCEEDED(TavTaskRecords::ReadMonitor(data, size, spec))) {
        if (size < TavTaskRecords::kMinRecord || size > TavTaskRecords::kMaxRecord)
            std::abort();
        if (TavTaskRecords::IsCustom(spec.monitorType) &&
            (!spec.monitorClass || spec.intervalMs < TavTaskRecords::kMinIntervalMs))
            std::abort();
        // Only a spooler record watches the spooler.
        if (spec.spooler.has_value() != (spec.monitorType == TavTaskRecords::kSpoolerType))
            std::abort();
        // A polled scan-request address names a device and is read at most once a second.
        if (spec.scanRequest && (spec.scanRequest->address.empty() || spec.intervalMs < TavTaskRecords::kMinIntervalMs))
            std::abort();
    }
    // A merge task carries no action class of its own; every other action names one.
    if (SUCCEEDED(TavTaskRecords::ReadAction(data, size, spec)) && spec.actionClass == GUID_NULL &&
        !spec.mergeList)
        std::abort();
    return 0;
}
