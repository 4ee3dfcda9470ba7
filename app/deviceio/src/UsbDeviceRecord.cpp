#include "deviceio/UsbDeviceRecord.h"

#include "uimanager/IUIManagerServices.h"

namespace QVR::DeviceIO {

// The selected device's record when its ids match, else a fresh USB record with the ids.
DeviceData usbDeviceRecord(std::uint16_t vendorId, std::uint16_t productId)
{
    DeviceData d;
    if (IUIManagerServices::Instance()->GetSelectedDevice(d) == 1 && d.vendorid == vendorId &&
        d.productid == productId)
        return d;
    d = DeviceData();
    d.isusb = 1;
    d.vendorid = vendorId;
    d.productid = productId;
    return d;
}

} // namespace QVR::DeviceIO
