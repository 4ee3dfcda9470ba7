// The supplies screen's toners and order link of one device.
#include "ordersupply/OrderSupplies.h"

#include "DeviceIO/USBAlDeviceIO.h"
#include "alertbase/FunctionTrace.h"
#include "deviceio/PwrnapLibrary.h"
#include "ordersupply/NWAlDeviceIO2.h"
#include "ordersupply/QVRDeviceFileMgr.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace OrderSupply {

// The document from the file manager, then the device: a USB device woken (before or after it is
// opened) and read by vendor request, a network device over SNMP.
long OrderSupplies::ReadDevice(const OrderDeviceRecord& record, bool wakeFirst, std::wstring& link,
                               ColourIds& ids, ColourLevels& levels)
{
    DEV_INFO info = record.ToDevInfo();
    QVRDeviceFileMgr files;
    files.Initialize(info);
    const std::wstring document = files.GetDeviceSMFile();
    if (record.isUsb != 0) {
        if (wakeFirst)
            PwrnapLibrary::Instance()->WakeUpUSBIfAsleep(info.modelName, info.portName);
        Alert::DevIO::USBAlDeviceIO2 usb;
        if (usb.OpenDevice(info.printerName) != 0)
            return kQueryFailed;
        if (!wakeFirst)
            PwrnapLibrary::Instance()->WakeUpUSBIfAsleep(info.modelName, info.portName);
        return ReadUsbTonerLevels(usb, link, ids, levels, document);
    }
    NWAlDeviceIO2 device;
    if (device.Initialize(info) != 0)
        return kQueryFailed;
    return ReadNetworkTonerLevels(device, link, ids, levels, document);
}

// The link into the order element, one toner element a colour with a level.
int OrderSupplies::FillTonerInfo(xmlNode* order, const OrderDeviceRecord& record, xmlNode* tonerInfo)
{
    std::wstring link;
    ColourIds ids;
    ColourLevels levels;
    if (ReadDevice(record, true, link, ids, levels) != 0) {
        // No link of an earlier device stays for this one: the page says why there is none.
        if (order != nullptr) {
            plat::xml::setAttribute(order, "value", "");
            plat::xml::setAttribute(order, "unreadable", "1");
        }
        return 0;
    }
    link = WithLanguage(link);
    if (order != nullptr) {
        plat::xml::setAttribute(order, "value", plat::toUtf8(link));
        plat::xml::setAttribute(order, "unreadable", "0");
    }
    if (tonerInfo == nullptr)
        return 1;
    auto id = ids.begin();
    auto level = levels.begin();
    for (; id != ids.end() && level != levels.end(); ++id, ++level) {
        xmlNode* toner = plat::xml::appendElement(tonerInfo, plat::toUtf8(id->first));
        plat::xml::setAttribute(toner, "name", plat::toUtf8(id->first));
        plat::xml::setAttribute(toner, "id", plat::toUtf8(id->second));
        plat::xml::setAttribute(toner, "level", plat::toUtf8(level->second));
        plat::xml::setAttribute(toner, "orderid", "");
        plat::xml::setAttribute(toner, "sort", id->first == L"Black" ? "4" : "1");
    }
    return 1;
}

// The device's levels, each level's text to its colour (a later colour of the same level kept).
int OrderSupplies::GetTonerValues(const OrderDeviceRecord& record, LevelColours& levelColours)
{
    Alert::FunctionTrace trace(L"OrderSupplies::GetTonerValues");
    std::wstring link;
    ColourIds ids;
    ColourLevels levels;
    if (ReadDevice(record, false, link, ids, levels) != 0)
        return 1;
    for (const auto& [colour, level] : levels)
        levelColours[level] = colour;
    return 1;
}

} // namespace OrderSupply
