#include "alertcore/NWAlDeviceIO.h"

#include "deviceio/SnmpCommunityStore.h"

namespace Alert {

// The stored community, "public" without one.
DEV_INFO WithStoredCommunity(const DEV_INFO& device)
{
    DEV_INFO record = device;
    record.readCommunity = StoredSnmpCommunity();
    if (record.readCommunity.empty())
        record.readCommunity = L"public";
    return record;
}

// The library's target, with the stored community and one retry.
long NWAlDeviceIO::Initialize(const DEV_INFO& device)
{
    DevIO::NWAlDeviceIO::Initialize(WithStoredCommunity(device));
    target_.setRetryCount(1);
    return 0;
}

} // namespace Alert
