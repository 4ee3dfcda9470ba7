// The device finder over the bus walk.
#include "usb/SUSBDeviceFinder.h"

#include "device/DeviceId.h"

namespace VeltorFramework::USBSDK {

// Every bus in order, every record of a bus in order, until the test says stop.
int SUSBDeviceFinder::enumerate(SFunctor& test)
{
    std::vector<SUSBHostController> hubs;
    if (int r = SUSBHostController::GetUSBHostControllers(hubs); r != 0)
        return r;
    for (const SUSBHostController& hub : hubs) {
        SUSBDeviceRecordList records;
        if (hub.getUSBDevices(records) != 0)
            return 1;
        for (const SUSBDeviceRecord& record : records)
            if (!test(record))
                return 0;
    }
    return 0;
}

// All records.
int SUSBDeviceFinder::findAll(SUSBDeviceRecordList& list)
{
    list.clear();
    SAllFunctor all(list);
    return enumerate(all);
}

// The records meeting the criteria.
int SUSBDeviceFinder::findMatching(std::uint16_t vendorId, std::uint16_t productId,
                                   const SWString& serialNumber, const SWString& product,
                                   const SWString& manufacturer, const SWString& devicePath,
                                   SUSBDeviceRecordList& list)
{
    list.clear();
    SAllFunctor all(list);
    SANDFilterFunctor<SAllFunctor> filter(vendorId, productId, serialNumber, product, manufacturer,
                                          devicePath, all);
    return enumerate(filter);
}

// Bit 0 passes everything; otherwise one of the selected MODE items must be in the list.
bool SUSBDeviceFinder::passes(const SWString& deviceId) const
{
    if (mask_ & 1)
        return true;
    const SWString mode = Common::getDeviceIdValue(deviceId, L"MODE");
    if (mode.empty())
        return false;
    static const struct {
        std::uint32_t bit;
        const wchar_t* item;
    } items[] = {{2, L"SCN"}, {4, L"FAX"}, {8, L"FAX2"}, {16, L"FAX3"}};
    for (const auto& i : items)
        if ((mask_ & i.bit) && Common::listContains(mode, i.item))
            return true;
    return false;
}

// What enumeration found before any failure, as descriptions sharing their records.
void SUSBDeviceFinder::collectDevices(std::vector<Common::USB::SUSBDeviceInfo>& list) const
{
    SUSBDeviceRecordList records;
    findAll(records);
    list.clear();
    for (const SUSBDeviceRecord& record : records) {
        if (!passes(record->deviceId))
            continue;
        Common::USB::SUSBDeviceInfo info;
        info.setModelName(record->product);
        info.setVendorId(record->vendorId);
        info.setProductId(record->productId);
        info.setDevicePath(record->devicePath.c_str());
        info.setSerialNumber(record->serialNumber.c_str());
        info.setVendorName(record->manufacturer.c_str());
        info.setPortMode(Common::USB::OnlyPipes);
        info.setDeviceId(record->deviceId.c_str());
        info.setFoundDevice(record);
        list.push_back(info);
    }
}

} // namespace VeltorFramework::USBSDK
