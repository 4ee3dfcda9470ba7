#include "ordersupply/NWAlDeviceIO2.h"

#include "common/FileUtil.h"
#include "deviceio/SnmpCommunityStore.h"

namespace OrderSupply {

// The library's target with the stored community; its time-out and retry are the program's.
long NWAlDeviceIO2::Initialize(const DEV_INFO& device)
{
    DEV_INFO record = device;
    record.readCommunity = StoredSnmpCommunity();
    if (record.readCommunity.empty())
        record.readCommunity = L"public";
    return Alert::DevIO::NWAlDeviceIO2::Initialize(record);
}

// The library's fetch, then the check that the file holds a picture.
long NWAlDeviceIO2::GetPrinterImage2(const std::wstring& file)
{
    std::wstring target = file;
    const long rc = Alert::DevIO::NWAlDeviceIO2::GetPrinterImage2(target);
    if (rc != 0)
        return rc;
    return FileUtil::LoadPicture(file) == 0 ? 0 : kNoPicture;
}

} // namespace OrderSupply
