#include "tavserver/TavTaskRecords.h"

#include <algorithm>

#include "common/TavRecordReader.h"

// The type; for a custom monitor its class at 12 and its interval at 28; for a merge monitor its
// interval at 12 and its list (count at 16, numbers from 20); for an SNMP agent monitor its interval
// at 12, address at 16, community at 60, status object at 208 and mask at 724 (the status record's
// version); in the scan record's version its interval at 52, address at 56, community at 316 and,
// when it is a scan-request address, the object at 464; for a spooler monitor its mask at 12 and the
// printer it names at 16 (256 UTF-16 units, none when the record ends before). Other SNMP agent
// records are kept, not polled.
HRESULT TavTaskRecords::ReadMonitor(const BYTE* record, std::size_t size, TavTaskSpec& spec)
{
    if (record == nullptr || size < kMinRecord || size > kMaxRecord)
        return E_INVALIDARG;
    TavRecordReader r(record, size);
    spec.monitorType = *r.U32(4);
    spec.monitorClass.reset();
    spec.mergeList.reset();
    spec.status.reset();
    spec.scanRequest.reset();
    spec.spooler.reset();
    spec.intervalMs = 0;
    if (spec.monitorType == kSpoolerType) {
        const std::optional<std::uint32_t> mask = r.U32(kSpoolerMaskOffset);
        if (!mask)
            return E_INVALIDARG;
        spec.spooler = TavSpoolerFilter{*mask, r.Wide(kSpoolerPrinterOffset, kSpoolerTextChars).value_or(L"")};
        return S_OK;
    }
    if (spec.monitorType == kMergeType) {
        const std::optional<std::uint32_t> interval = r.U32(12);
        const std::optional<std::uint32_t> count = r.U32(16);
        if (!interval || !count || *count > kMaxMergeTasks || size < kMergeListOffset + 4 * *count)
            return E_INVALIDARG;
        std::vector<ULONG> list;
        for (std::uint32_t i = 0; i < *count; ++i)
            list.push_back(*r.U32(kMergeListOffset + 4 * i));
        spec.mergeList = std::move(list);
        spec.intervalMs = std::max(*interval, kMinIntervalMs);
        return S_OK;
    }
    if (spec.monitorType == kSnmpAgentType && *r.U32(0) == kStatusRecordVersion) {
        if (size < kSnmpAgentSize)
            return E_INVALIDARG;
        TavStatusTarget target{*r.Narrow(16, 40), *r.Narrow(60, 128), *r.Narrow(208, 256), *r.U8(kSnmpMaskOffset)};
        if (target.community.empty())
            target.community = "public";
        // A record without a device or an object has nothing to poll.
        if (!target.address.empty() && !target.oid.empty()) {
            spec.status = std::move(target);
            spec.intervalMs = std::max(*r.U32(12), kMinIntervalMs);
        }
        return S_OK;
    }
    if (spec.monitorType == kSnmpAgentType && *r.U32(0) == kScanRecordVersion) {
        const std::optional<std::string> address = r.Narrow(56, 256), community = r.Narrow(316, 128),
                                         oid = r.Narrow(464, 256);
        const std::optional<std::uint32_t> interval = r.U32(52);
        if (address && community && oid && interval && !address->empty() &&
            oid->rfind(std::string(kScanRequestObject) + ".", 0) == 0) {
            spec.scanRequest = TavStatusTarget{*address, community->empty() ? "public" : *community, *oid, 0};
            spec.intervalMs = std::max(*interval, kMinIntervalMs);
        }
        return S_OK;
    }
    if (!IsCustom(spec.monitorType))
        return S_OK;
    if (size < kCustomSize)
        return E_INVALIDARG;
    const GUID monitor = *r.Guid(12);
    if (monitor == GUID_NULL)
        return E_INVALIDARG;
    spec.monitorClass = monitor;
    spec.intervalMs = std::max(*r.U32(28), kMinIntervalMs);
    return S_OK;
}

// The class at 28; a merge task's record ends after its product.
HRESULT TavTaskRecords::ReadAction(const BYTE* record, std::size_t size, TavTaskSpec& spec)
{
    if (spec.mergeList) {
        if (record == nullptr || size < kMergeActionSize || size > kMaxRecord)
            return E_INVALIDARG;
        spec.actionClass = GUID_NULL;
        return S_OK;
    }
    if (record == nullptr || size < kActionSize || size > kMaxRecord)
        return E_INVALIDARG;
    const GUID action = *TavRecordReader(record, size).Guid(28);
    if (action == GUID_NULL)
        return E_INVALIDARG;
    spec.actionClass = action;
    return S_OK;
}

// The GUID at 12.
std::optional<GUID> TavTaskRecords::ActionProduct(const std::vector<BYTE>& action)
{
    return TavRecordReader(action.data(), action.size()).Guid(12);
}
